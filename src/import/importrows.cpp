#include "import/importrows.h"

#include "import/columns.h"
#include "import/sheetreader.h"

#include <QSet>

#include <algorithm>

namespace Import {
namespace {

// Between the texts of one row: a control character no spreadsheet cell or CSV field keeps (the readers
// turn it into nothing a row can hold apart from this).
constexpr QChar Separator(0x1e);

} // namespace

ImportRows::ImportRows(std::unique_ptr<RecordCheck> check) : m_check(std::move(check)) {}

void ImportRows::judge(Line &line, const QStringList &texts)
{
    Checked checked = m_check->check(texts);
    line.key = checked.key;
    line.problems = checked.problems;
    line.notes = checked.notes;
    line.newMaster = checked.newMaster;
}

void ImportRows::add(int rowNumber, const QStringList &texts)
{
    Line line;
    line.number = rowNumber;
    QStringList kept = texts;
    for (QString &t : kept)
        t.remove(Separator);
    line.texts = kept.join(Separator);
    judge(line, kept);
    // The first of a key stands; a later row with the same key repeats it. Kept up to date as rows come,
    // so that adding a hundred thousand rows does not go over them again.
    if (line.problems.isEmpty() && !line.key.isEmpty()) {
        const auto first = m_firstOfKey.constFind(line.key);
        if (first == m_firstOfKey.cend())
            m_firstOfKey.insert(line.key, int(m_lines.size()));
        else
            line.repeats = *first;
    }
    m_lines << line;
}

void ImportRows::recheck(std::unique_ptr<RecordCheck> check)
{
    m_check = std::move(check);
    for (Line &line : m_lines)
        judge(line, line.texts.split(Separator));
    findRepeats();
}

QStringList ImportRows::texts(int row) const
{
    return m_lines.at(row).texts.split(Separator);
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
    return line.problems.isEmpty() && line.repeats < 0 ? State::Ready : State::Problem;
}

QList<Problem> ImportRows::problems(int row) const
{
    const Line &line = m_lines.at(row);
    QList<Problem> all = line.problems;
    if (line.repeats >= 0)
        all << Problem{-1, QStringLiteral("与第%1行内容相同").arg(m_lines.at(line.repeats).number)};
    return all;
}

void ImportRows::setText(int row, int field, const QString &text)
{
    QStringList list = texts(row);
    while (list.size() <= field)
        list << QString();
    list[field] = QString(text).remove(Separator);
    Line &line = m_lines[row];
    line.texts = list.join(Separator);
    judge(line, list);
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

void ImportRows::findRepeats()
{
    m_firstOfKey.clear();
    for (int i = 0; i < m_lines.size(); ++i) {
        Line &line = m_lines[i];
        line.repeats = -1;
        if (line.skipped || !line.problems.isEmpty() || line.key.isEmpty())
            continue;
        const auto first = m_firstOfKey.constFind(line.key);
        if (first == m_firstOfKey.cend())
            m_firstOfKey.insert(line.key, i);
        else
            line.repeats = *first;
    }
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
            const int field = fieldOfColumn.value(cell.column - 1, -1);
            if (field < 0 || field >= fieldCount)
                continue;
            texts[field] = cell.text;
            any = any || !cell.text.trimmed().isEmpty();
        }
        if (any)
            rows.add(row.number, texts);
        if (++read % 1000 == 0 && progress && !progress(read)) {
            stopped = true;
            return false;
        }
        return true;
    });
    return ok && !stopped;
}

} // namespace Import
