# Reads a workbook back and prints what the statistics tests check, as JSON.
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
title = sheet["A1"]


def thin(side):
    return side is not None and side.style == "thin"


merged = list(sheet.merged_cells.ranges)


def edges(cell):
    """The sides of a cell that must be drawn: inside a merged range only the range's own edges."""
    for r in merged:
        if cell.coordinate in r:
            return [s for s, inner in (("left", cell.column != r.min_col), ("right", cell.column != r.max_col),
                                       ("top", cell.row != r.min_row), ("bottom", cell.row != r.max_row)) if not inner]
    return ["left", "right", "top", "bottom"]


cells = list(sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=sheet.max_column))
print(json.dumps({
    "sheets": book.sheetnames,
    "merged": [str(r) for r in sheet.merged_cells.ranges],
    "maxRow": sheet.max_row,
    "maxColumn": sheet.max_column,
    "title": title.value,
    "font": {"name": title.font.name, "bold": bool(title.font.b), "size": title.font.sz,
             "strike": bool(title.font.strike), "underline": title.font.u, "vertAlign": title.font.vertAlign,
             "outline": bool(title.font.outline), "shadow": bool(title.font.shadow)},
    "alignment": {"horizontal": title.alignment.horizontal, "vertical": title.alignment.vertical,
                  "wrap": bool(title.alignment.wrap_text), "shrink": bool(title.alignment.shrink_to_fit),
                  "indent": title.alignment.indent, "rotation": title.alignment.text_rotation},
    # dataType: the cell's kind in the file ("s" a text, "n" a number, "f" a formula).
    "rows": [[{"value": c.value, "type": type(c.value).__name__, "dataType": c.data_type} for c in row]
             for row in cells],
    "unbordered": [c.coordinate for row in cells for c in row
                   if not all(thin(getattr(c.border, side)) for side in edges(c))],
    "widths": [sheet.column_dimensions[get_column_letter(i)].width for i in range(1, sheet.max_column + 1)],
}, ensure_ascii=False))
