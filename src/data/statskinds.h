#pragma once

#include "data/kind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// How each of the four kinds with a statistics form (frmFLTJB, frmNYTJB, frmQTTJB, frmSRTJB) is queried,
// totalled, reported and exported. The four forms are one design; everything that differs is here. Sizes
// are in twips (15 to a pixel).
namespace StatsKinds {

// How the statistics report matches the typed text.
enum class ReportMatch { BeginsWith, Contains };

struct Option {
    int number;          // 1 … 4: the control is Option<number>
    QString caption;     // "按肥料名称"
    QString column;      // the column it tests
    bool isDate;         // browse by the date range instead of the typed text
    ReportMatch reportMatch;
    QString emptyMessage; // the statistics report found no row
    // The box whose text the statistics report reads: 1 (Text1) or 2 (Text2, other work's date options).
    int textBox;
    // What that box shows while empty and as its tool tip when the option is chosen: the form of the text
    // a date option wants; empty for the others.
    QString hint;
};

struct GridColumn {
    QString caption;
    int position;  // in the kind's table
    bool isNumber;
    bool isMoney;  // shown with two decimals
};

struct TotalLabel {
    QString caption;   // "数量合计:"
    QString column;    // the summed column; empty for the row count
};

struct ExportColumn {
    QString caption;
    int position;  // in the kind's table
    int width;     // characters
    bool isNumber;
    bool isDate;   // written as yyyy-mm-dd text
};

struct Description {
    Kind kind;
    QString formName;      // "frmFLTJB"
    QString caption;       // "肥料信息统计查询"
    QString table;         // "flb"
    int designWidth, designHeight;
    QList<Option> options; // in the order the buttons test them
    QString rangeCaption;  // the caption of the date range frame
    QString gridCaption;   // "浏览肥料信息"
    QList<GridColumn> gridColumns;
    QList<TotalLabel> totals; // Label5, Label6, Label7 (income has no Label7)
    QString orderColumn;   // the date the grid lists by
    QString reportOrderColumn;
    QString reportCommand; // "CmdFLBDate"
    QString reportName;    // "DataReportFLDate"
    bool hasText2;         // other work: the date options' report reads a box of their own

    // Export
    QString titleWord;     // "肥料信息表"
    int titleCharacters;   // the first characters of the title set in the title font
    QList<ExportColumn> exportColumns;
    // The date column the export's range tests, per option number; 0 stands for "any option".
    // Other work exports by start date (Option3) or end date (Option4) only.
    QList<std::pair<int, QString>> exportDates;

    const Option *option(int number) const;
};

const QList<Kind> &kinds(); // FL, NY, QT, SR
const Description &describe(Kind kind);
// The description whose form has this name, or nothing.
const Description *describeForm(const QString &formName);

struct Query {
    QString sql;
    QVariantList values;
    // The grid's queries also give their condition (without "where") and the column they order by, before
    // the ID, for the grid that pages through their rows.
    QString filter;
    QString orderColumn;
};

// Browse: the grid's rows and the totals row of one option. A text option tests whether its column
// contains the text; a date option takes the inclusive range from … to.
Query gridQuery(const Description &d, const Option &option, const QString &text, const QString &from,
                const QString &to);
Query totalsQuery(const Description &d, const Option &option, const QString &text, const QString &from,
                  const QString &to);
// Every row in date order, as the grid lists on opening.
Query loadQuery(const Description &d);
// The statistics report's rows: the column begins with or contains the text (a date column: its text
// begins with it), in ascending date order.
Query reportQuery(const Description &d, const Option &option, const QString &text);
// The export's rows: the date column lies in the inclusive range, newest first (the record ID breaks ties).
// They are read a chunk at a time: after names the date and the ID of the last row read (empty for the
// first chunk), limit the rows of one chunk.
Query exportQuery(const Description &d, const QString &dateColumn, const QString &from, const QString &to,
                  const std::optional<std::pair<QVariant, QVariant>> &after = {}, int limit = 0);
// The number of rows the export writes.
Query exportCount(const Description &d, const QString &dateColumn, const QString &from, const QString &to);
// The date column the export tests with this option chosen (0: none), or nothing when the form needs a
// date option and none is chosen.
std::optional<QString> exportDateColumn(const Description &d, int selectedOption);

} // namespace StatsKinds
