#pragma once

#include "import/recordcheck.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The rows of a sheet between the preview and the import: each row's texts (one per field of the kind), its
// verdict, and whether the user skipped it. A row keeps its texts in one string and its verdict's reasons
// only when it has any, so that a hundred thousand rows stay small; the record itself is made again from
// the texts when the import writes it.
namespace Import {

class ImportRows {
public:
    enum class State { Ready, Problem, Skipped };

    explicit ImportRows(std::unique_ptr<RecordCheck> check);

    Kind kind() const { return m_check->kind(); }
    RecordCheck &check() { return *m_check; }
    const Options &options() const { return m_check->options(); }

    // A sheet row's texts, one per field (fewer: the rest are empty), judged as it is added.
    void add(int rowNumber, const QStringList &texts);
    // Judges every row again with another check (other options, or the database read again).
    void recheck(std::unique_ptr<RecordCheck> check);

    int size() const { return int(m_lines.size()); }
    int rowNumber(int row) const { return m_lines.at(row).number; }
    QStringList texts(int row) const;
    QString text(int row, int field) const;
    State state(int row) const;
    // The reasons a row cannot be imported: its own, and a record the file repeats.
    QList<Problem> problems(int row) const;
    QStringList notes(int row) const { return m_lines.at(row).notes; }
    // The row judged again: the record it would become, its values as they would be stored.
    Checked judged(int row) const { return m_check->check(texts(row)); }

    // A fix made in the preview: the field's text changed, the row judged again.
    void setText(int row, int field, const QString &text);
    void setSkipped(int row, bool skipped);
    // Many rows at once: the repeats are found again once, not once per row.
    void setSkipped(const QList<int> &rows, bool skipped);

    int count(State state) const;
    // Whether the import can start: no row with a problem left, and something to import.
    bool canImport() const { return count(State::Problem) == 0 && count(State::Ready) > 0; }
    // The rows that would be written, in the file's order.
    QList<int> readyRows() const;
    // The masters the ready rows need made: indices into check().newMasters().
    QList<int> mastersNeeded() const;

private:
    struct Line {
        int number = 0;
        QString texts; // joined by a separator no cell holds
        QString key;
        QString code; // a lot's code given in the file, as compared
        QList<Problem> problems;
        QStringList notes;
        std::array<int, 2> newMaster{-1, -1};
        bool skipped = false;
        int repeats = -1; // the earlier row the file repeats, or -1
        bool sameCode = false; // repeats gives a row with the same lot code rather than the same record
    };
    void judge(Line &line, const QStringList &texts);
    void findRepeats();

    std::unique_ptr<RecordCheck> m_check;
    QList<Line> m_lines;
    bool m_repeatsKnown = true;
    QHash<QString, int> m_firstOfKey;
    QHash<QString, int> m_firstOfCode;
    // Marks a line that repeats an earlier one (the same record, or the same lot code) and remembers it.
    void noteRepeats(Line &line, int index);
};

class SheetReader;

// Reads the selected sheet from row firstRow on into rows: the cell of sheet column c (1-based) goes into
// field fieldOfColumn[c - 1] (-1: not imported). A row whose imported cells are all empty is passed over.
// progress(rows read) is called now and then; false from it stops the reading. False when the sheet could not
// be read (reader.error() says why) or the reading was stopped.
bool readInto(SheetReader &reader, int firstRow, const QList<int> &fieldOfColumn, ImportRows &rows,
              const std::function<bool(int)> &progress = {});

} // namespace Import
