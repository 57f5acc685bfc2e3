#pragma once

#include "data/kind.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QDate>
#include <optional>
#include <utility>

// How each record kind is listed and queried in its browse form (frmYDResult … frmSRResult): the
// window's caption and design size, the grid's columns and the query bar's options. The seven browse
// forms are one design; everything that differs between them is here. Sizes and positions are in twips
// (15 to a pixel).
namespace BrowseKinds {

// A column width that the form leaves at the grid's default.
inline constexpr int DefaultWidth = -1;

struct GridColumn {
    QString header;    // empty for the hidden columns
    int width;         // twips; 0 hides the column (it still holds its value); DefaultWidth: not set
    QString column;    // the table column shown ("flName")
    int tableColumn;   // its position in the kind's table, found once in the schema
    QString unit;      // appended to the value's text ("亩", "棵", "  ml/g", …)
    bool isNumber;     // the table column holds a number (shown in its shortest form)
    bool isDate;       // the table column holds a date (or a date kept as text)
    bool isMoney;      // a number in 元, shown with two decimals
};

// How an option matches its column.
enum class Match {
    Contains, // the column contains the content (LIKE with % on both sides)
    Equals,   // the column equals the content (the kind lists)
    Date,     // the column holds the date the content names
};

// The order in which the query button tests its input and which messages it gives.
enum class CheckOrder {
    ContentFirst, // plots, fertilizing, spraying, income: an empty content is refused before the option
    PerOption,    // fertilizer and pesticide purchases: each option tests its own content
    OtherWork,    // other work: the work name and the variety take any content, even an empty one
};

struct Rect {
    int left, top, width, height;
};

struct QueryOption {
    int number;          // 1 … 5: the option's control is Option<number>
    QString caption;     // "按园地名称"
    Rect geometry;       // within Frame1
    QString column;      // the column the option tests
    Match match;
    bool mayBeEmpty;     // the content may be empty (other work's variety and work name)
    QString dateMessage; // Date options: the message for a content that is not a date
};

struct Description {
    Kind kind;
    QString formName;      // "frmFLResult"
    QString caption;       // "浏览肥料信息"
    QString menuName;      // the main window's entry that opens the form: "resultfl"
    int designWidth;       // twips
    int designHeight;
    QString loadQuery;     // lists every record, in the form's order
    QString queryPrefix;   // "select * from flb where ": the start of every query of the query bar
    QString queryOrder;    // " order by fldate, flID": the end of every query of the query bar
    // The list's order, as the form pages through it: the column (a date, or the name for plots and
    // workers) and the ID that breaks ties, with their positions in the table.
    QString table;
    QString orderColumn;
    int orderPosition;
    QString idColumn;
    QList<GridColumn> columns;

    CheckOrder checkOrder;
    QList<QueryOption> options; // in the order the query button tests them
    Rect frame1, frame2, frame3;
    bool trimDateContent;     // the date content is trimmed before it is queried
    bool focusContentOnNoRows; // "数据库中没有记录。" puts the focus back into the content box
    QStringList kindList;     // the kinds the kind option chooses from; empty when it has none
};

const Description &describe(Kind kind);

// The statement and the bound value of a query by one option with the given content (already trimmed as
// the form wants it). The content is never part of the statement text. The condition alone is kept
// beside the whole statement, for the list that pages through the rows it selects.
struct Query {
    QString sql;
    QVariantList parameters;
    QString filter; // the condition, without "where"; empty for every record
};
Query buildQuery(const Description &kind, const QueryOption &option, const QString &content);

// A date option's content may name a range: two dates joined by "~", "～", "至" or "到" ("2026-09-01~2026-09-30");
// the two dates in order, or nothing when the content is not such a range.
std::optional<std::pair<QDate, QDate>> dateRange(const QString &content);

// The text a grid cell shows for a stored value: money with two decimals, another number in its shortest
// form, anything else as stored, followed by the column's unit. A cell without a value shows nothing.
QString cellText(const GridColumn &column, const QVariant &value);

// Common query-bar layout, the same on every form (twips, within their frames).
inline constexpr Rect Text1Geometry{240, 300, 1575, 270};
inline constexpr Rect ComZLGeometry{240, 285, 1575, 300};
inline constexpr Rect CmdCheckGeometry{240, 240, 1230, 375};
inline constexpr Rect CmdCheckAllGeometry{1800, 240, 1215, 375};
inline constexpr int FramesTop = 7440;
inline constexpr int FramesHeight = 735;
inline constexpr int GridWidth = 12015;
inline constexpr int GridHeight = 7335;

} // namespace BrowseKinds
