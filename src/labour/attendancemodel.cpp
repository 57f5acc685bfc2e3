/*
 * Keeps the attendance sheet as a grid: one row per worker by day, plus a total row and two total
 * columns. It tracks the user's edits against the sheet as loaded. setSheet files each entry under
 * its cell's key in m_original and copies that into m_current. enter and replaceCell change only
 * m_current, then call markChanged, which keeps m_changed to the cells that differ from the
 * original. changes turns those cells into the add, modify and remove list for saving, and
 * discardChanges or a new setSheet drops every edit. The mode picks whether days or pieces are
 * shown and typed; entries of the other mode stay in the same cells, unchanged.
 */
#include "labour/attendancemodel.h"

#include "data/dates.h"
#include "data/numbers.h"
#include "data/settlement.h"
#include "shell/csvexport.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>
#include <cmath>
#include <tuple>

using namespace Attendance;

namespace {

// The string is indexed by dayOfWeek minus one. Monday is 1 in QDate, so Sunday takes the last
// character.
const QString Weekdays = QStringLiteral("一二三四五六日");

QString weekday(const QDate &date)
{
    return Weekdays.mid(date.dayOfWeek() - 1, 1);
}

// Entries are compared position by position on ID, plot, work, lot and quantities only. Any entry
// without an ID makes the lists differ, so a cell holding a new entry always counts as changed.
bool sameEntries(const QList<Entry> &a, const QList<Entry> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Entry &x = a[i], &y = b[i];
        if (x.id != y.id || x.id.isEmpty() || x.plotId != y.plotId || x.work != y.work || x.lot != y.lot
            || x.days != y.days || x.pieces != y.pieces)
            return false;
    }
    return true;
}

} // namespace

AttendanceModel::AttendanceModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QColor AttendanceModel::changedTint() { return QColor(0xff, 0xf0, 0x9e); }
QColor AttendanceModel::splitTint() { return QColor(0xd6, 0xe6, 0xff); }
QColor AttendanceModel::settledTint() { return QColor(0xdd, 0xdd, 0xdd); }

void AttendanceModel::setSheet(Sheet sheet)
{
    beginResetModel();
    m_sheet = std::move(sheet);
    // Both maps and the changed set are rebuilt, so edits made on a previous sheet never carry
    // over.
    m_original.clear();
    m_changed.clear();
    QHash<QString, int> rows;
    QHash<QString, int> uses;
    for (int r = 0; r < m_sheet.workers.size(); ++r) {
        rows.insert(m_sheet.workers[r].id, r);
        // The name counts decide below which labels get a phone appended. A repeated name without
        // a phone stays bare.
        ++uses[m_sheet.workers[r].name];
    }
    // Two workers of one name are told apart by their phones.
    m_labels.clear();
    for (const Worker &w : std::as_const(m_sheet.workers)) {
        QString label = w.name;
        if (uses.value(w.name) > 1 && !w.phone.isEmpty())
            label += QStringLiteral("（%1）").arg(w.phone);
        if (w.missing)
            label += QStringLiteral("（已删除）");
        else if (!w.active)
            label += QStringLiteral("（停用）");
        m_labels << label;
    }
    for (Entry &e : m_sheet.entries) {
        const int row = rows.value(e.workerId, -1);
        const int column = columnOf(e.date);
        // An entry whose worker isn't listed, or whose date lies outside the period, is left out
        // of the grid and so out of the changes.
        if (row < 0 || column < 0)
            continue;
        e.workerName = m_labels[row];
        m_original[key(row, column)] << e;
    }
    // m_current starts equal to m_original; the two are compared cell by cell to find edits.
    m_current = m_original;
    endResetModel();
}

void AttendanceModel::setMode(Mode mode)
{
    // Changing the mode resets the view, because every cell, total and header changes meaning.
    // Edits stay in m_current.
    if (mode == m_mode)
        return;
    beginResetModel();
    m_mode = mode;
    endResetModel();
}

bool AttendanceModel::isDayCell(int row, int column) const
{
    // The row after the last worker, which is the total row, is excluded. So are the name, crew,
    // total and amount columns.
    return row >= 0 && row < workerCount() && column >= FirstDayColumn && column < totalColumn();
}

QDate AttendanceModel::dateOf(int column) const
{
    return m_sheet.period.first.addDays(column - FirstDayColumn);
}

int AttendanceModel::columnOf(const QDate &date) const
{
    if (!date.isValid() || !m_sheet.period.contains(date))
        return -1;
    // With a period starting on the 1st, the 3rd maps to FirstDayColumn + 2. A date outside the
    // period gives -1.
    return FirstDayColumn + int(m_sheet.period.first.daysTo(date));
}

int AttendanceModel::rowOf(const QString &workerId) const
{
    for (int r = 0; r < workerCount(); ++r)
        if (m_sheet.workers[r].id == workerId)
            return r;
    return -1;
}

QString AttendanceModel::cellName(int row, int column) const
{
    const QDate date = dateOf(column);
    return QStringLiteral("%1 %2月%3日（%4）").arg(m_labels.value(row)).arg(date.month()).arg(date.day()).arg(weekday(date));
}

QList<Entry> AttendanceModel::cellEntries(int row, int column) const
{
    QList<Entry> list;
    // Only entries with a quantity in the current mode are returned; the other mode's entries stay
    // out of what is shown and edited.
    for (const Entry &e : m_current.value(key(row, column)))
        if (e.quantity(m_mode) != 0)
            list << e;
    return list;
}

bool AttendanceModel::isSettled(int row, int column) const
{
    return isDayCell(row, column) && m_sheet.isSettled(m_sheet.workers[row].id, dateOf(column));
}

QString AttendanceModel::lockedReason(int row, int column) const
{
    // Administrators are never locked. For anyone else, a settled cell yields the cell's name
    // followed by the settlement message.
    if (!m_administrator && isSettled(row, column))
        return cellName(row, column) + QStringLiteral("：") + Settlement::lockedMessage();
    return {};
}

double AttendanceModel::cellSum(int row, int column) const
{
    double sum = 0;
    for (const Entry &e : m_current.value(key(row, column)))
        sum += e.quantity(m_mode);
    return sum;
}

// With amount set, each entry's quantity times the mode's rate is rounded to cents before adding.
// Without it, quantities are added as they are. Entries of the other mode have quantity 0 here and
// add nothing.
double AttendanceModel::rowSum(int row, bool amount) const
{
    // Amounts add up in cents, each entry's to the cent as its pay slip line shows it.
    double sum = 0;
    qint64 cents = 0;
    for (int c = FirstDayColumn; c < totalColumn(); ++c)
        for (const Entry &e : m_current.value(key(row, c))) {
            if (amount)
                cents += Numbers::toCents(e.quantity(m_mode) * (m_mode == Mode::Days ? e.dayRate : e.pieceRate));
            else
                sum += e.quantity(m_mode);
        }
    return amount ? Numbers::fromCents(cents) : sum;
}

QString AttendanceModel::unitOf(int row) const
{
    const QString unit = m_sheet.workers[row].unit;
    // A worker without a unit counts in 件; totals uses the same fallback.
    return unit.isEmpty() ? QStringLiteral("件") : unit;
}

QString AttendanceModel::piecesText(const QHash<QString, double> &byUnit) const
{
    QStringList parts;
    // Units are sorted so the text comes out the same on each call, whatever the hash order. Units
    // whose sum is zero are skipped.
    QStringList units = byUnit.keys();
    units.sort();
    for (const QString &unit : std::as_const(units))
        if (byUnit.value(unit) != 0)
            parts << Numbers::toText(byUnit.value(unit)) + unit;
    return parts.join(QLatin1Char(' '));
}

Entry AttendanceModel::newEntry(int row, int column) const
{
    const Worker &w = m_sheet.workers[row];
    Entry e;
    e.workerId = w.id;
    e.workerName = m_labels.value(row);
    e.date = dateOf(column);
    e.plotId = m_defaults.plotId;
    e.plotName = m_defaults.plotName;
    e.work = m_defaults.work.trimmed();
    // Only pieces entries take the default lot; a day entry gets none.
    e.lot = m_mode == Mode::Pieces ? m_defaults.lot : QString();
    // The rates are copied so the tooltip, row amount and totals can price the new entry before it
    // is saved.
    e.dayRate = w.dayRate;
    e.pieceRate = w.pieceRate;
    return e;
}

// Reads a cell's text: empty is 0; otherwise a plain number, not negative, at most a day (one plot) or the
// pieces bound.
QString AttendanceModel::checkValue(int row, int column, const QString &text, double *value) const
{
    const QString typed = text.trimmed();
    const QString where = cellName(row, column) + QStringLiteral("：");
    // An empty cell reads as 0, which in enter clears the cell's shown entries.
    if (typed.isEmpty()) {
        *value = 0;
        return {};
    }
    if (!Numbers::isNumber(typed))
        return where + QStringLiteral("“%1”不是数字，没有记入。").arg(typed);
    *value = Numbers::leadingNumber(typed);
    if (!std::isfinite(*value) || *value < 0)
        return where + QStringLiteral("不能填负数，没有记入。");
    // Days are capped at MaxDays: 1.5 is refused, 0.5 accepted. Zero passes in either mode.
    if (m_mode == Mode::Days && *value > MaxDays)
        return where + QStringLiteral("一格是一块园地上的一天，最多填 1（天），没有记入。一天在几块园地干活时请用“分开记录”。");
    if (m_mode == Mode::Pieces && *value > MaxPieces)
        return where + QStringLiteral("计件数量 %1 太大（一天最多 %2），没有记入。").arg(typed, Numbers::toText(MaxPieces));
    return {};
}

QString AttendanceModel::enter(const QList<Input> &inputs)
{
    // Everything is checked before anything changes.
    QList<double> values;
    for (const Input &in : inputs) {
        if (!isDayCell(in.row, in.column))
            return QStringLiteral("只能在日期下的格子里填写。");
        double value = 0;
        if (const QString why = checkValue(in.row, in.column, in.text, &value); !why.isEmpty())
            return why;
        const QList<Entry> entries = cellEntries(in.row, in.column);
        // A value equal to what the cell shows counts as no change: one entry of that quantity, or
        // an empty cell given 0. Such cells skip the lock and split checks, so pasting over
        // settled cells that hold the same numbers still succeeds.
        const bool same = entries.size() == 1 ? entries.first().quantity(m_mode) == value
                                              : entries.isEmpty() && value == 0;
        if (same) {
            values << value;
            continue;
        }
        if (const QString why = lockedReason(in.row, in.column); !why.isEmpty())
            return why;
        // A cell with several entries can only be cleared here: 0 clears them all. Any other
        // number must go through the split editor.
        if (entries.size() > 1 && value != 0)
            return cellName(in.row, in.column)
                   + QStringLiteral("：这一天分在几块园地记录，请双击这一格，在“分开记录”里逐条修改。");
        // A new entry needs a worker on record and a chosen plot and work, because newEntry takes
        // them from m_defaults.
        if (entries.isEmpty() && value != 0) {
            const Worker &w = m_sheet.workers[in.row];
            if (w.missing)
                return cellName(in.row, in.column) + QStringLiteral("：这个工人的信息已不存在，不能添加用工记录。");
            if (m_defaults.plotId.isEmpty())
                return QStringLiteral("请先在表格上方选择园地，再填写%1。").arg(cellName(in.row, in.column));
            if (m_defaults.work.trimmed().isEmpty())
                return QStringLiteral("请先在表格上方选择或填写工作内容，再填写%1。").arg(cellName(in.row, in.column));
        }
        values << value;
    }
    // Every input has passed, so values lines up with inputs one to one.
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const Input &in = inputs[i];
        const double value = values[i];
        const int k = key(in.row, in.column);
        QList<Entry> &cell = m_current[k];
        const QList<Entry> shown = cellEntries(in.row, in.column);
        // The shown entries are read again here, because an earlier input in the same list may
        // have changed this cell.
        if (shown.isEmpty()) {
            if (value == 0)
                continue;
            Entry e = newEntry(in.row, in.column);
            e.setQuantity(m_mode, value);
            cell << e;
        } else {
            for (qsizetype j = 0; j < cell.size(); ++j) {
                // Entries of the other mode are skipped and keep their quantities.
                if (cell[j].quantity(m_mode) == 0)
                    continue;
                cell[j].setQuantity(m_mode, value); // one entry here unless value is 0
            }
            // An entry with nothing left in either mode goes.
            cell.removeIf([](const Entry &e) { return e.days == 0 && e.pieces == 0; });
        }
        // Each touched cell is compared with its original again, so typing back the loaded value
        // clears its changed mark.
        markChanged(k);
    }
    // One dataChanged covers all the inputs, so totals, tints and tooltips refresh once.
    cellsChanged();
    return {};
}

// The cell becomes its other-mode entries, then each listed entry that has a quantity, with its
// amount recomputed. Last come stored entries dropped from the list, with their current-mode
// quantity set to zero.
QString AttendanceModel::replaceCell(int row, int column, const QList<Entry> &entries)
{
    // A cell outside the days is ignored, with no message.
    if (!isDayCell(row, column))
        return {};
    if (const QString why = lockedReason(row, column); !why.isEmpty())
        return why;
    const int k = key(row, column);
    QList<Entry> cell;
    // The entries of the other mode stay as they are.
    for (const Entry &e : m_current.value(k))
        if (e.quantity(m_mode) == 0)
            cell << e;
    QSet<QString> listed;
    for (Entry e : entries) {
        listed.insert(e.id);
        e.amount = e.computedAmount();
        // A listed entry with both quantities zero is dropped. If it has an ID, the loop below
        // skips it as listed, so changes reports it removed.
        if (e.days != 0 || e.pieces != 0)
            cell << e;
    }
    // A stored entry taken out of the list keeps what it has in the other mode.
    for (Entry e : m_current.value(k))
        if (e.quantity(m_mode) != 0 && !e.id.isEmpty() && !listed.contains(e.id)) {
            e.setQuantity(m_mode, 0);
            if (e.days != 0 || e.pieces != 0)
                cell << e;
        }
    m_current[k] = cell;
    markChanged(k);
    cellsChanged();
    return {};
}

void AttendanceModel::markChanged(int cellKey)
{
    if (sameEntries(m_current.value(cellKey), m_original.value(cellKey)))
        m_changed.remove(cellKey);
    else
        m_changed.insert(cellKey);
}

void AttendanceModel::cellsChanged()
{
    // This is skipped when the model has no rows or columns, as before any sheet is loaded.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// In each changed cell, an original entry absent from the current list becomes a removal. One
// whose plot, work or quantities differ becomes a modification carrying the current values. Every
// current entry without an ID becomes an addition.
QList<Change> AttendanceModel::changes() const
{
    QList<Change> list;
    for (int k : std::as_const(m_changed)) {
        const QList<Entry> was = m_original.value(k);
        const QList<Entry> now = m_current.value(k);
        QHash<QString, const Entry *> nowById;
        // The pointers point into now, which lives until this cell's pass ends.
        for (const Entry &e : now)
            if (!e.id.isEmpty())
                nowById.insert(e.id, &e);
        for (const Entry &e : was) {
            // value gives null for an ID no longer present, which is the removal case.
            const Entry *current = nowById.value(e.id);
            if (!current)
                list << Change{Change::Type::Remove, e};
            else if (current->plotId != e.plotId || current->work != e.work || current->days != e.days
                     || current->pieces != e.pieces)
                list << Change{Change::Type::Modify, *current};
        }
        for (const Entry &e : now)
            if (e.id.isEmpty())
                list << Change{Change::Type::Add, e};
    }
    // In sheet order, so that the history reads as the sheet does.
    std::sort(list.begin(), list.end(), [](const Change &a, const Change &b) {
        return std::tie(a.entry.workerId, a.entry.date) < std::tie(b.entry.workerId, b.entry.date);
    });
    return list;
}

void AttendanceModel::discardChanges()
{
    beginResetModel();
    // m_original is left as it is, so the grid returns to the sheet as loaded.
    m_current = m_original;
    m_changed.clear();
    endResetModel();
}

// Sums every cell in both modes: days, day pay, piece pay and pieces per unit. Money is rounded to
// cents per entry before adding, as rowSum does.
AttendanceModel::Totals AttendanceModel::totals() const
{
    Totals t;
    qint64 dayCents = 0, pieceCents = 0;
    for (auto it = m_current.cbegin(); it != m_current.cend(); ++it) {
        // The worker's row is read back from the cell key as its thousands, to find the unit.
        const int row = it.key() / 1000;
        for (const Entry &e : it.value()) {
            t.days += e.days;
            dayCents += Numbers::toCents(e.days * e.dayRate);
            pieceCents += Numbers::toCents(e.pieces * e.pieceRate);
            if (e.pieces != 0) {
                const QString unit = m_sheet.workers[row].unit.isEmpty() ? QStringLiteral("件") : m_sheet.workers[row].unit;
                t.pieces[unit] += e.pieces;
            }
        }
    }
    t.dayAmount = Numbers::fromCents(dayCents);
    t.pieceAmount = Numbers::fromCents(pieceCents);
    return t;
}

int AttendanceModel::rowCount(const QModelIndex &parent) const
{
    // There is one row per worker plus the total row, and none until a sheet with a period is set.
    return parent.isValid() || m_sheet.period.first.isNull() ? 0 : workerCount() + 1;
}

int AttendanceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || m_sheet.period.first.isNull() ? 0 : amountColumn() + 1;
}

QVariant AttendanceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row(), column = index.column();
    const bool total = row == totalRow();
    const bool days = m_mode == Mode::Days;

    // Csv::ValueRole gives numbers rather than formatted text, for export.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Csv::ValueRole) {
        const bool plain = role == Csv::ValueRole;
        if (column == NameColumn)
            return total ? QStringLiteral("合计") : m_labels.value(row);
        if (column == CrewColumn)
            return total ? QString() : m_sheet.workers[row].crew;
        // Rows' amounts are added in cents. The total row covers every worker, and a worker row
        // only itself. A worker with no pay shows blank; the total row shows even zero.
        if (column == amountColumn()) {
            qint64 cents = 0;
            for (int r = 0; r < (total ? workerCount() : 1); ++r)
                cents += Numbers::toCents(rowSum(total ? r : row, true));
            if (cents == 0 && !total)
                return QVariant();
            const double sum = Numbers::fromCents(cents);
            return plain ? QVariant(sum) : QVariant(Numbers::toMoneyText(sum));
        }
        // Days add up across workers; pieces only within one unit.
        QHash<QString, double> byUnit;
        double sum = 0;
        // One pass covers a single row, or every worker for the total row. The total column takes
        // rowSum and a day cell takes cellSum.
        for (int r = total ? 0 : row; r < (total ? workerCount() : row + 1); ++r) {
            const double value = column == totalColumn() ? rowSum(r, false) : cellSum(r, column);
            sum += value;
            if (!days && value != 0)
                byUnit[unitOf(r)] += value;
        }
        if (sum == 0)
            return QVariant();
        if (days || (!total && column != totalColumn()))
            return plain || role == Qt::EditRole ? QVariant(sum) : QVariant(Numbers::toText(sum));
        // In pieces mode, a plain sum appears only with a single unit, in the total row or in
        // export. A worker's total column shows its unit. Several units go on one line for a
        // worker and one per line in the total row.
        if (byUnit.size() == 1 && (plain || total))
            return plain ? QVariant(sum) : QVariant(Numbers::toText(sum));
        // Crates and kilograms are never added together: a line for each.
        return piecesText(byUnit).replace(QLatin1Char(' '), total ? QLatin1Char('\n') : QLatin1Char(' '));
    }
    if (role == Qt::TextAlignmentRole)
        return column <= CrewColumn ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter)) : QVariant(int(Qt::AlignCenter));
    // The total row and the two total columns are bold.
    if (role == Qt::FontRole && (total || column >= totalColumn())) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role == Qt::BackgroundRole) {
        // Among the other cells, the total row and columns get a shade; the name and crew columns
        // get none.
        if (!isDayCell(row, column))
            return total || column >= totalColumn() ? QVariant(QBrush(QColor(0xf3, 0xf3, 0xf0))) : QVariant();
        // The order of the checks sets priority: an unsaved change shows over settled, and settled
        // over split.
        if (isChanged(row, column))
            return QBrush(changedTint());
        if (isSettled(row, column))
            return QBrush(settledTint());
        if (isSplit(row, column))
            return QBrush(splitTint());
        return {};
    }
    if (role == Qt::ToolTipRole && isDayCell(row, column)) {
        QStringList lines{cellName(row, column)};
        for (const Entry &e : cellEntries(row, column)) {
            const double rate = days ? e.dayRate : e.pieceRate;
            const QString quantity = days ? Numbers::toText(e.days) + QStringLiteral(" 天")
                                          : Numbers::toText(e.pieces) + QLatin1Char(' ') + unitOf(row);
            // Each line prices the entry at its stored rate: a quantity of 0.5 at a rate of 120
            // shows an amount of 60.
            QString line = QStringLiteral("%1 · %2 · %3 × %4 = %5 元")
                               .arg(e.plotName, e.work, quantity, Numbers::toMoneyText(rate),
                                    Numbers::toMoneyText(e.quantity(m_mode) * rate));
            if (!e.lot.isEmpty())
                line += QStringLiteral(" · 批次 ") + e.lot;
            if (e.id.isEmpty())
                line += QStringLiteral("（新，单价以保存时工人的为准）");
            lines << line;
        }
        if (isSettled(row, column))
            lines << QStringLiteral("已结清");
        if (isChanged(row, column))
            lines << QStringLiteral("有未保存的修改");
        return lines.join(QLatin1Char('\n'));
    }
    return {};
}

QVariant AttendanceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section == totalRow() ? QString() : QString::number(section + 1);
        return {};
    }
    const bool dayColumn = section >= FirstDayColumn && section < totalColumn();
    if (role == Qt::DisplayRole) {
        if (section == NameColumn)
            return QStringLiteral("工人");
        if (section == CrewColumn)
            return QStringLiteral("班组");
        if (section == totalColumn())
            return m_mode == Mode::Days ? QStringLiteral("合计(天)") : QStringLiteral("合计(件)");
        if (section == amountColumn())
            return QStringLiteral("金额(元)");
        const QDate date = dateOf(section);
        return QStringLiteral("%1/%2 %3").arg(date.month()).arg(date.day(), 2, 10, QLatin1Char('0')).arg(weekday(date));
    }
    // Sunday, day 7 in QDate, gets a coloured header.
    if (role == Qt::ForegroundRole && dayColumn && dateOf(section).dayOfWeek() == 7)
        return QBrush(QColor(0xc0, 0x20, 0x20));
    if (role == Qt::ToolTipRole && dayColumn)
        return Dates::toText(dateOf(section)) + QStringLiteral("：单击表头选中这一天");
    return {};
}

Qt::ItemFlags AttendanceModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only day cells that are neither locked for this user nor split are editable. The grid's edit
    // override checks those two cases first, to tell the window why.
    if (isDayCell(index) && lockedReason(index.row(), index.column()).isEmpty() && !isSplit(index.row(), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool AttendanceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isDayCell(index))
        return false;
    // The value goes through enter as one input, so typed values meet the same checks as pasted
    // ones. On refusal the reason goes out through refused and the model stays as it was.
    const QString why = enter({{index.row(), index.column(), value.toString()}});
    if (!why.isEmpty()) {
        emit refused(why);
        return false;
    }
    return true;
}
