/*
 * Holds a sheet's rows between reading and import. readInto feeds each row that has an imported
 * text to add, which stores the texts as one joined string, asks the RecordCheck for a verdict and
 * notes whether an earlier row has the same key or lot code. Edits through setText, setSkipped or
 * recheck judge again and then rebuild the repeat tables from scratch, because fixing or skipping
 * one row can change which row is first of a key. State, counts, ready rows and needed masters are
 * all worked out on demand from each line's problems, repeats and skipped flag.
 */
#include "import/importrows.h"

#include "import/columns.h"
#include "entry/entryform_description.h"
#include "import/sheetreader.h"

#include <QSet>

#include <algorithm>

namespace Import {
namespace {

// Between the texts of one row. A cell may hold any character, this one and the escape too (the check refuses
// them, naming them as the file has them): inside a text both are written after an escape.
constexpr QChar Separator(0x1e);
constexpr QChar Escape(0x1b);

// Only a text holding the separator or the escape is escaped, character by character; for example
// {"a", "b<1e>c"} becomes a<1e>b<1b><1e>c, which split turns back into two texts.
QString joined(const QStringList &texts)
{
    QString out;
    for (int i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += Separator;
        const QString &t = texts.at(i);
        if (!t.contains(Separator) && !t.contains(Escape)) {
            out += t;
            continue;
        }
        for (QChar c : t) {
            if (c == Separator || c == Escape)
                out += Escape;
            out += c;
        }
    }
    return out;
}

// Without an escape a plain split is enough; otherwise an escape takes the next character as it
// is, and an escape at the very end is kept as an ordinary character.
QStringList split(const QString &text)
{
    if (!text.contains(Escape))
        return text.split(Separator);
    QStringList out{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == Escape && i + 1 < text.size())
            out.last() += text.at(++i);
        else if (c == Separator)
            out << QString();
        else
            out.last() += c;
    }
    return out;
}

// The field that holds a lot's code, or -1.
int codeField(Kind kind)
{
    // The field whose column position is the lot code's position; -1 when the kind has no lot or
    // no field maps it.
    const Entry::EntryDescription &d = Entry::description(kind);
    if (!d.lot)
        return -1;
    const QList<ImportColumns::Field> &fields = ImportColumns::fields(kind);
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).column.position == d.lot->code.position)
            return i;
    return -1;
}

} // namespace

ImportRows::ImportRows(std::unique_ptr<RecordCheck> check) : m_check(std::move(check)) {}

void ImportRows::judge(Line &line, const QStringList &texts)
{
    // Overwrites every verdict field but not repeats, which the caller sets afterwards with
    // noteRepeats or findRepeats.
    Checked checked = m_check->check(texts);
    line.key = checked.key;
    line.code = checked.code;
    line.problems = checked.problems;
    line.notes = checked.notes;
    line.newMaster = checked.newMaster;
}

void ImportRows::add(int rowNumber, const QStringList &texts)
{
    Line line;
    line.number = rowNumber;
    line.texts = joined(texts);
    judge(line, texts);
    // The first of a key stands; a later row with the same key repeats it. Kept up to date as rows come,
    // so that adding a hundred thousand rows does not go over them again.
    noteRepeats(line, int(m_lines.size()));
    m_lines << line;
}

void ImportRows::recheck(std::unique_ptr<RecordCheck> check)
{
    m_check = std::move(check);
    // Each line's texts are split back and judged by the new check, then repeats are found again
    // because keys and codes may have changed.
    for (Line &line : m_lines)
        judge(line, split(line.texts));
    findRepeats();
}

QStringList ImportRows::texts(int row) const
{
    return split(m_lines.at(row).texts);
}

QString ImportRows::text(int row, int field) const
{
    return texts(row).value(field);
}

ImportRows::State ImportRows::state(int row) const
{
    const Line &line = m_lines.at(row);
    if (line.skipped)
        return State::Skipped;
    // Skipped outranks everything; Ready needs both no problems of its own and no earlier row it
    // repeats.
    return line.problems.isEmpty() && line.repeats < 0 ? State::Ready : State::Problem;
}

QList<Problem> ImportRows::problems(int row) const
{
    const Line &line = m_lines.at(row);
    QList<Problem> all = line.problems;
    // A lot code repeat is reported on the code field so the preview can point at that cell, a
    // record repeat on no field (-1); both name the first row by its sheet row number, not its
    // index.
    if (line.repeats >= 0 && line.sameCode)
        all << Problem{codeField(kind()), QStringLiteral("批次编号与第%1行相同").arg(m_lines.at(line.repeats).number)};
    else if (line.repeats >= 0)
        all << Problem{-1, QStringLiteral("与第%1行内容相同").arg(m_lines.at(line.repeats).number)};
    return all;
}

void ImportRows::setText(int row, int field, const QString &text)
{
    QStringList list = texts(row);
    // Pads the list so a field past the stored texts can be set.
    while (list.size() <= field)
        list << QString();
    list[field] = text;
    Line &line = m_lines[row];
    line.texts = joined(list);
    judge(line, list);
    // A changed key can make a later row the first of its key, or stop it repeating, so all
    // repeats are recomputed.
    findRepeats();
}

void ImportRows::setSkipped(int row, bool skipped)
{
    m_lines[row].skipped = skipped;
    findRepeats();
}

void ImportRows::setSkipped(const QList<int> &rows, bool skipped)
{
    for (int row : rows)
        m_lines[row].skipped = skipped;
    findRepeats();
}

void ImportRows::noteRepeats(Line &line, int index)
{
    line.repeats = -1;
    line.sameCode = false;
    // A skipped row or one with problems neither repeats nor claims its key or code, so the next
    // row with that key becomes the first.
    if (line.skipped || !line.problems.isEmpty())
        return;
    if (!line.key.isEmpty()) {
        const auto first = m_firstOfKey.constFind(line.key);
        if (first == m_firstOfKey.cend()) {
            m_firstOfKey.insert(line.key, index);
        } else {
            // Returning here means a record repeat wins over a code repeat, and sameCode stays
            // false.
            line.repeats = *first;
            return;
        }
    }
    if (!line.code.isEmpty()) {
        const auto first = m_firstOfCode.constFind(line.code);
        if (first == m_firstOfCode.cend()) {
            m_firstOfCode.insert(line.code, index);
        } else {
            line.repeats = *first;
            line.sameCode = true;
        }
    }
}

void ImportRows::findRepeats()
{
    // Cleared first because noteRepeats only ever adds entries.
    m_firstOfKey.clear();
    m_firstOfCode.clear();
    for (int i = 0; i < m_lines.size(); ++i)
        noteRepeats(m_lines[i], i);
}

int ImportRows::count(State state) const
{
    int n = 0;
    for (int i = 0; i < m_lines.size(); ++i)
        n += this->state(i) == state;
    return n;
}

QList<int> ImportRows::readyRows() const
{
    QList<int> rows;
    for (int i = 0; i < m_lines.size(); ++i)
        if (state(i) == State::Ready)
            rows << i;
    return rows;
}

QList<int> ImportRows::mastersNeeded() const
{
    QSet<int> needed;
    for (int i = 0; i < m_lines.size(); ++i)
        if (state(i) == State::Ready)
            for (int m : m_lines.at(i).newMaster)
                if (m >= 0)
                    needed.insert(m);
    // QSet has no order; sorting gives the masters in index order.
    QList<int> list(needed.cbegin(), needed.cend());
    std::sort(list.begin(), list.end());
    return list;
}

bool readInto(SheetReader &reader, int firstRow, const QList<int> &fieldOfColumn, ImportRows &rows,
              const std::function<bool(int)> &progress)
{
    const int fieldCount = int(ImportColumns::fields(rows.kind()).size());
    int read = 0;
    bool stopped = false;
    const bool ok = reader.forEachRow([&](const Row &row) {
        if (row.number < firstRow)
            return true;
        QStringList texts(fieldCount);
        bool any = false;
        for (const Cell &cell : row.cells) {
            // cell.column is 1-based; value() gives -1 for a column past the end of the match
            // list.
            const int field = fieldOfColumn.value(cell.column - 1, -1);
            if (field < 0 || field >= fieldCount)
                continue;
            texts[field] = cell.text;
            any = any || !cell.text.trimmed().isEmpty();
        }
        if (any)
            rows.add(row.number, texts);
        // read counts every row from firstRow on, empty ones too, so progress is called at 1000,
        // 2000 and so on.
        if (++read % 1000 == 0 && progress && !progress(read)) {
            stopped = true;
            return false;
        }
        return true;
    });
    // False both when the reader failed and when progress asked to stop.
    return ok && !stopped;
}

} // namespace Import
