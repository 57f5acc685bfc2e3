/*
 * Presents an ImportRows as an editable table: a row-number column, a verdict column, one column
 * per shown field starting at FirstField, then a reasons column last. When only problems are
 * shown, rowCount counts m_shown and model rows go through rowAt. Edits and skips go straight to
 * ImportRows and repaint every cell, since one row's change can alter others' verdicts. Display
 * text is drawn from one cached row judgment (m_judged, m_judgedRow), which setData and rejudged
 * invalidate.
 */
#include "import/previewmodel.h"

#include "import/columns.h"
#include "data/kinds.h"
#include "entry/values.h"

#include <QBrush>

using Import::ImportRows;

namespace {

// A reason as one part of a list joined by "；": without its own full stop.
QString withoutEndMark(QString text)
{
    // Removes any run of trailing marks: "bad date.;" becomes "bad date"; an empty text stays
    // empty.
    while (!text.isEmpty() && QStringLiteral("。！!；;.").contains(text.back()))
        text.chop(1);
    return text;
}

} // namespace

PreviewModel::PreviewModel(ImportRows *rows, const QList<int> &fields, QObject *parent)
    : QAbstractTableModel(parent), m_rows(rows), m_fields(fields)
{
}

QColor PreviewModel::problemTint()
{
    // The background of a problem cell; see BackgroundRole in data.
    return QColor(0xff, 0xd6, 0xd6);
}

// The empty fallback covers a state value outside the three.
QString PreviewModel::verdictText(ImportRows::State state)
{
    switch (state) {
    case ImportRows::State::Ready: return QStringLiteral("可导入");
    case ImportRows::State::Problem: return QStringLiteral("有问题");
    case ImportRows::State::Skipped: return QStringLiteral("跳过");
    }
    return {};
}

int PreviewModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_problemsOnly ? int(m_shown.size()) : m_rows->size();
}

int PreviewModel::columnCount(const QModelIndex &parent) const
{
    // The reasons column is always the last one.
    return parent.isValid() ? 0 : reasonsColumn() + 1;
}

// Column FirstField+i shows m_fields[i]; any other column gives -1.
int PreviewModel::fieldAt(int column) const
{
    const int i = column - FirstField;
    return i >= 0 && i < m_fields.size() ? m_fields.at(i) : -1;
}

// The reverse of fieldAt: -1 when the sheet does not show the field.
int PreviewModel::columnOf(int field) const
{
    const qsizetype i = m_fields.indexOf(field);
    return i < 0 ? -1 : FirstField + int(i);
}

// A problem on a field index in range is prefixed with that field's caption, otherwise its reason
// stands alone; notes are added only for rows not in Problem state.
QString PreviewModel::reasons(int row) const
{
    const QList<ImportColumns::Field> &fields = ImportColumns::fields(m_rows->kind());
    QStringList parts;
    for (const Import::Problem &p : m_rows->problems(row))
        parts << withoutEndMark(p.field >= 0 && p.field < fields.size()
                                    ? fields.at(p.field).caption + QStringLiteral("：") + p.reason
                                    : p.reason);
    if (m_rows->state(row) != ImportRows::State::Problem)
        for (const QString &note : m_rows->notes(row))
            parts << withoutEndMark(note);
    return parts.join(QStringLiteral("；"));
}

QVariant PreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = rowAt(index.row());
    const int column = index.column();
    const ImportRows::State state = m_rows->state(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == RowNumber)
            return m_rows->rowNumber(row);
        if (column == Verdict)
            return verdictText(state);
        if (column == reasonsColumn())
            return reasons(row);
        // Editing starts from the file's raw text; display may show the judged value instead.
        return role == Qt::EditRole ? m_rows->text(row, fieldAt(column)) : shownText(row, fieldAt(column));
    case Qt::ToolTipRole:
        if (column == reasonsColumn() || column == Verdict) {
            const QString text = reasons(row);
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        return {};
    case Qt::BackgroundRole: {
        if (state != ImportRows::State::Problem)
            return {};
        const QList<Import::Problem> problems = m_rows->problems(row);
        const int field = fieldAt(column);
        for (const Import::Problem &p : problems) {
            // A problem of a field the sheet does not fill, or of the row as a whole, marks the verdict.
            if (field >= 0 ? p.field == field : column == Verdict && (p.field < 0 || columnOf(p.field) < 0))
                return QBrush(problemTint());
        }
        return {};
    }
    case Qt::ForegroundRole:
        if (column == Verdict && state == ImportRows::State::Problem)
            return QBrush(QColor(0xb0, 0x10, 0x10));
        if (state == ImportRows::State::Skipped)
            return QBrush(QColor(0x80, 0x80, 0x80));
        return {};
    case Qt::TextAlignmentRole:
        if (column == RowNumber)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (column == Verdict)
            return int(Qt::AlignCenter);
        return {};
    default:
        return {};
    }
}

QString PreviewModel::shownText(int row, int field) const
{
    // Raw text for a row with problems, which has no judged values to show.
    if (field < 0 || m_rows->state(row) == ImportRows::State::Problem || !m_rows->problems(row).isEmpty())
        return m_rows->text(row, field);
    // Judged once per row and reused for that row's other cells while painting.
    if (m_judgedRow != row) {
        m_judged = m_rows->judged(row);
        m_judgedRow = row;
    }
    const int position = ImportColumns::fields(m_rows->kind()).at(field).column.position;
    // A failed judgment or an out-of-range position falls back to the raw text.
    if (!m_judged.ok() || position >= m_judged.values.size())
        return m_rows->text(row, field);
    return Entry::displayText(m_judged.values.at(position));
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == RowNumber)
        return QStringLiteral("行号");
    if (section == Verdict)
        return QStringLiteral("结果");
    if (section == reasonsColumn())
        return QStringLiteral("原因");
    const int field = fieldAt(section);
    return field >= 0 ? ImportColumns::fields(m_rows->kind()).at(field).caption : QVariant();
}

Qt::ItemFlags PreviewModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && fieldAt(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool PreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int field = fieldAt(index.column());
    // Only field columns are editable, and only with EditRole.
    if (role != Qt::EditRole || field < 0 || index.row() >= rowCount())
        return false;
    const int row = rowAt(index.row());
    const QString text = value.toString();
    // Unchanged text succeeds without signals, so nothing is rejudged.
    if (text == m_rows->text(row, field))
        return true;
    m_rows->setText(row, field, text);
    // The cached judgment may describe the old text.
    m_judgedRow = -1;
    // Another row may repeat this one, or no longer: every verdict can change.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    emit verdictsChanged();
    return true;
}

void PreviewModel::setSkipped(const QList<int> &modelRows, bool skipped)
{
    // Model rows become ImportRows indexes, and out-of-range ones are dropped.
    QList<int> rows;
    rows.reserve(modelRows.size());
    for (int r : modelRows)
        if (r >= 0 && r < rowCount())
            rows << rowAt(r);
    if (rows.isEmpty())
        return;
    m_rows->setSkipped(rows, skipped);
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit verdictsChanged();
}

void PreviewModel::rejudged()
{
    // A reset, since the problems-only filter may show a different number of rows.
    beginResetModel();
    m_judgedRow = -1;
    refilter();
    endResetModel();
    emit verdictsChanged();
}

void PreviewModel::setProblemsOnly(bool only)
{
    beginResetModel();
    m_problemsOnly = only;
    refilter();
    endResetModel();
}

// m_shown is rebuilt only here, on rejudged and setProblemsOnly; setData and setSkipped leave it
// as it is.
void PreviewModel::refilter()
{
    m_shown.clear();
    if (!m_problemsOnly)
        return;
    for (int i = 0; i < m_rows->size(); ++i)
        if (m_rows->state(i) == ImportRows::State::Problem)
            m_shown << i;
}
