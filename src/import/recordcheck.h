#pragma once

#include "data/kind.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <memory>

// A sheet's row judged as the record it would become, by the entry form's own rules: the fields' numbers,
// dates and lengths, the form's validation steps, the plot, purchase or worker it names (found by name as the
// chooser finds a typed name), the amount rule and the duplicate check. Nothing here writes.
namespace Import {

struct Options {
    // A plot, purchase or worker the row names and the database lacks is made from the row at the import.
    bool createMissing = false;
    // An amount that differs from quantity × price is kept as the file has it rather than computed.
    bool keepFileAmounts = false;
};

struct Problem {
    int field = -1; // index into ImportColumns::fields(kind); -1 for the row as a whole
    QString reason;
};

// A plot, purchase or worker that rows name and the database lacks, to be made at the import.
struct NewMaster {
    Kind kind;
    QVariantList values; // its row in table order, the ID left empty
    QString label;       // 园地“东园”
};

// The record a row would become, or why it cannot.
struct Checked {
    QVariantList values; // in table order; the record's ID and those of masters yet to be made left empty
    QList<Problem> problems;
    QStringList notes;   // told beside the row without holding it back (an amount computed, a plot to be made)
    std::array<int, 2> newMaster{-1, -1}; // per chooser, the master to be made (RecordCheck::newMasters)
    QString key;         // what the duplicate check compares
    QString code;        // a code no two records may share (a lot's), as compared; empty for none
    bool ok() const { return problems.isEmpty(); }
};

class RecordCheck {
public:
    // Reads what the checks look things up in: the plots, purchases or workers the kind's records name, the
    // duplicate keys of the stored records, the harvest lots' codes. Nothing when a read failed (the gateway
    // has told why).
    static std::unique_ptr<RecordCheck> prepare(Kind kind, const Options &options);

    Kind kind() const { return m_kind; }
    const Options &options() const { return m_options; }

    // texts: one per field of ImportColumns::fields(kind), as the sheet has them; an empty text leaves the
    // field as the entry form opens it.
    Checked check(const QStringList &texts);

    // The masters rows named that are to be made (only with Options::createMissing).
    const QList<NewMaster> &newMasters() const { return m_newMasters; }
    // Where a record keeps the ID of its chooser's record (plot first), -1 for a chooser the kind lacks.
    int idPosition(int chooser) const { return m_choosers[chooser].positions[0]; }

    // Reads the stored records' keys again: inside the import's transaction, to see what other computers
    // saved since the preview. False when the read failed.
    bool reloadStoredKeys();

private:
    RecordCheck(Kind kind, const Options &options);
    bool load();

    struct Candidate {
        QString id;
        QString name;
        QVariantList details; // elements 2 to 4
        QString listed;       // the chooser's entry when another record has the same name: 名称（品种，日期）
        std::array<QVariant, 5> copies; // what a record copies of it, by element (1 to 4)
        QString bought;       // a purchase: its date (yyyy-MM-dd)
        double left = 0;      // a purchase: what its records have not used of it
    };
    struct ChooserRule {
        bool present = false;
        QString array;          // Combo1, Combo2
        QString word;           // 园地, 肥料, 农药, 工人
        Kind source = Kind::YD;
        std::array<int, 5> positions{-1, -1, -1, -1, -1}; // record columns of elements 0 to 4
        std::array<int, 5> sourcePositions{-1, -1, -1, -1, -1}; // the source kind's columns of the same
        QList<Candidate> candidates;
        QHash<QString, QList<int>> byName;
        QHash<QString, int> byListed;
        QHash<QString, int> newByKey; // a master to be made, by name and details
    };
    bool loadChooser(ChooserRule &rule);
    bool loadStock(ChooserRule &rule);
    // Of several purchases of one name, the one a grower means on the record's day: nothing when none fits.
    int purchaseFor(const ChooserRule &rule, const QList<int> &named, const QString &day) const;
    void resolve(int chooser, const QStringList &texts, Checked &out);
    QString keyOf(const QVariantList &values) const;
    int fieldAt(int position) const { return m_fieldAt.value(position, -1); }

    Kind m_kind;
    Options m_options;
    std::array<ChooserRule, 2> m_choosers;
    QHash<int, int> m_fieldAt; // record column → field index
    QVariantList m_blank;      // a record with every column as the entry form opens it, the ID empty
    QSet<QString> m_storedKeys;
    QSet<QString> m_lotCodes;
    QSet<int> m_multiLine;     // fields that keep line breaks and tabs (remarks)
    QList<NewMaster> m_newMasters;
};

} // namespace Import
