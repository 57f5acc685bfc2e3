#pragma once

#include "data/kind.h"
#include "data/schema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Which column of a sheet goes into which column of a record kind's table. A sheet's header is matched
// against the captions the program itself shows for a column (browse grid, entry form, statistics workbook)
// and a few common words for the same thing; a header that matches nothing, or a field another header took
// already, is left for the user to match by hand. Nothing here touches a widget or the database.
namespace ImportColumns {

// A column a sheet can fill: every column of the kind's table a user sees, never the record ID nor an ID
// the program fills from a chooser.
struct Field {
    Schema::ColumnRef column;
    QString caption;          // how the program shows it (the browse grid's header, else the entry label)
    QStringList captions;     // every caption the program uses for it, normalised
    bool copied = false;      // copied from a chosen plot, material or worker rather than the record's own
};

// The kind's importable fields, in table order.
const QList<Field> &fields(Kind kind);

// A header as it is compared: full-width forms made half-width, units in brackets, spaces and colons
// removed, lower case. "园地面积（亩）：" → "园地面积".
QString normalise(const QString &header);

// Per header, the index into fields(kind) it matches, or -1.
struct Proposal {
    QList<int> fieldOf;
    QList<int> duplicates; // headers whose field an earlier header took
    QList<int> unmatched;  // non-blank headers that matched nothing (duplicates not included)
};
Proposal propose(Kind kind, const QStringList &headers);

// A stable key of a sheet's header row: the same for the same headers whatever their case, width, units'
// brackets or the blank cells after the last one.
QString layoutKey(const QStringList &headers);

// A remembered match: per header, the table column it fills, or an empty text.
struct Mapping {
    QStringList columns;
};
Mapping mappingOf(Kind kind, const Proposal &proposal);
QString serialise(const Mapping &mapping);
// Nothing when the text is not a mapping of this kind: a column that is no importable field of the kind,
// a column named twice, or another number of headers.
std::optional<Mapping> deserialise(Kind kind, const QString &text, int headerCount);

} // namespace ImportColumns
