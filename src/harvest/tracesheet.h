#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The trace sheet of a harvest lot (追溯单), kept in one place as data: what the lot is, the plot it came
// from, everything done on that plot in its season (the calendar year of the harvest, up to the harvest
// day), who picked it, the certificates issued for it and what is left of it. The window, the print and the
// PDF render these sections (tracerenderer.h); nothing here needs widgets.
namespace Trace {

struct Row {
    QStringList cells;
    bool warning = false; // told in red: a spraying whose safety interval had not run out at harvest
};

struct Section {
    QString id;    // "lot", "warning", "plot", "fertilizing", "spraying", "otherWork", "pickers", "certificates",
                   // "balance"
    QString title; // as printed: "采收批次", "用药记录", …
    QList<std::pair<QString, QString>> fields; // caption → value
    QStringList columns;                       // a table's headers; none for a section of fields
    QList<Row> rows;
    QString emptyText;   // said in place of a table without rows
    QStringList notes;   // lines under the fields or the table
    bool prominent = false; // set apart above the rest (a harvest inside a safety interval)
};

struct Sheet {
    QString lotId;
    QString lotCode;
    QString title; // "果品追溯单"
    QList<Section> sections;

    // The section of that id, or nullptr.
    const Section *section(const QString &id) const;
};

// The sheet of a lot. A sheet without sections when no lot has that ID; nothing when a read failed (the
// gateway has told why).
std::optional<Sheet> sheetOf(const QString &lotId);

// The number searched for in what was typed or scanned: from a certificate's QR text, the number on its
// "合格证编号" line; otherwise the first line that holds anything (a certificate number or lot code typed).
QString searchKey(const QString &typed);

struct LotRef {
    QString id;
    QString code;
    double kg = 0;        // the weight the certificate takes from the lot; the lot's weight when found by code
    bool exists = true;   // false: the certificate names a lot no longer stored
};

struct Found {
    QString certificate; // the certificate number found; empty when a lot code matched
    QList<LotRef> lots;  // empty when nothing matched
    bool voided = false; // the certificate was withdrawn (作废)
};

// What a certificate number or lot code (typed or scanned, see searchKey) names: a certificate and its lots
// by code, or the one lot of that code. Nothing when a read failed.
std::optional<Found> find(const QString &typed);

} // namespace Trace
