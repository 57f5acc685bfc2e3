#pragma once

#include "data/kind.h"

#include <QString>
#include <QStringList>
#include <optional>

// What every part of the program knows about a record kind, described once: its table and columns, its
// windows and captions, and the statements that read, insert and delete one record. Entry, browse,
// statistics, export and reports all read these descriptions.
//
// Modifying a record (browse form → entry form): the opener calls session().requestModify(kind, id) and
// asks for the kind's entry form; the entry form reads the record with KindInfo::selectById, the ID bound as
// its one parameter. The session therefore holds the record ID alone, never SQL text with a value in it.
namespace Kinds {

struct KindInfo {
    Kind kind;
    QString code;          // "FL"
    QString table;         // "flb"
    QString idColumn;      // "flID": column 0, the record ID
    QStringList columns;   // every column in table order, column 0 first
    QString nameColumn;    // "flName": the name column (SF/SY: the copied plot name; QT/SR: the work/income name)
    QString dateColumn;    // "fldate": the record's (first) date column
    bool dateIsText;       // true where the date column is a date-text column (yddate, sfdate, sydate)

    QString baseCaption;   // "肥料信息": the entry form's caption before "添加"/"修改"
    QString entryForm;     // "frmAddFL"
    QString browseForm;    // "frmFLResult"
    QString browseCaption; // "浏览肥料信息"
    QString statsForm;     // "frmFLTJB"; empty for kinds without a statistics form

    QString selectAll;     // "select * from flb": every record; the entry form hands it to the browse form
    QString browseLoad;    // "select * from flb order by fldate": the browse form's load query
    QString selectById;    // "select * from flb where flID=?": one record, its ID bound
    QString deleteById;    // "delete from flb where flID=?": one record, its ID bound
    QString insertRow;     // "insert into flb (flID, …) values (?, …)": a whole row, columns in table order
    QString insertNewRow;  // the same, inserting nothing when the ID is taken already (0 rows affected)
    QString insertNewRowReturning; // the same, giving the row as stored back (no row when nothing was inserted)
    QString updateById;    // every column but the ID, in table order, then the ID: a modification under the same ID

    // The fixed kind list shown for this kind (fertilizer kinds for FL, pesticide kinds for NY), else empty.
    QStringList kindList;
    QString kindColumn;    // "flzl" / "nyzl"; empty for kinds without a kind list
};

const KindInfo &info(Kind kind);

// The kind whose two-letter code (any letter case) or table name is given.
std::optional<Kind> fromCode(const QString &codeOrTable);

// The fixed kind lists, in their order.
const QStringList &fertilizerKinds(); // 有机肥料, 无机肥料, 微生物肥料, 混合肥料
const QStringList &pesticideKinds();  // 杀虫剂 … 植物生长调节剂

// Whether a record of this kind copies a plot (SF, SY, QT, SR) and a bought material (SF, SY).
bool copiesPlot(Kind kind);
bool copiesMaterial(Kind kind);
// Where a record that copies a plot keeps the plot's ID and name ("sfydid", "sfydName"); not always the
// columns after its own ID (a labour entry copies its worker first).
QString plotIdColumn(Kind kind);
QString plotNameColumn(Kind kind);
// Whether a record of this kind copies a worker (YG, GZ): its ID in the column named <code>grid.
bool copiesWorker(Kind kind);
// Whether the kind is listed by name (plots, workers) rather than by date.
bool listedByName(Kind kind);
// The master kind whose purchases a record copies: FL for SF, NY for SY.
std::optional<Kind> materialKind(Kind kind);

} // namespace Kinds
