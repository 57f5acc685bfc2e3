/*
 * Handles typing in the attendance grid. The view's edit override decides whether a day cell may
 * open an editor. The delegate's key filter commits and closes that editor on Enter or an arrow
 * key, then asks the view to move. AttendanceGrid holds the model given to setSheetModel and the
 * one CellDelegate it creates. setTyping tells the delegate whether a keystroke opened the editor,
 * and the delegate stores that on the editor. moveRequested then reports whether the model
 * accepted the text. Keys pressed outside an editor become paste or clear signals, or a move down.
 */
#include "labour/attendancegrid.h"

#include "labour/attendancemodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

AttendanceGrid::AttendanceGrid(QWidget *parent)
    : QTableView(parent)
    , m_delegate(new CellDelegate(this))
{
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The grid moves only when the model accepted the committed text, so a refused value leaves
    // the cursor on the cell to correct.
    connect(m_delegate, &CellDelegate::moveRequested, this, [this](int rows, int columns, bool accepted) {
        if (accepted)
            moveBy(rows, columns);
    });
}

void AttendanceGrid::setSheetModel(AttendanceModel *model)
{
    m_model = model;
    setModel(model);
}

QModelIndexList AttendanceGrid::selectedDayCells() const
{
    QModelIndexList cells;
    if (!m_model || !selectionModel())
        return cells;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        if (m_model->isDayCell(index))
            cells << index;
    // Cells are sorted by row, then column: (0,3) comes before (1,2), whatever order the ranges
    // were selected in.
    std::sort(cells.begin(), cells.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return std::pair(a.row(), a.column()) < std::pair(b.row(), b.column());
    });
    return cells;
}

void AttendanceGrid::moveBy(int rows, int columns)
{
    if (!m_model || m_model->workerCount() == 0)
        return;
    const QModelIndex current = currentIndex();
    // The row is clamped to the worker rows, so the total row below them is never reached. From
    // the last worker, a move down stays put.
    const int row = std::clamp(current.row() + rows, 0, m_model->workerCount() - 1);
    const int column = std::clamp(current.column() + columns, 0, m_model->columnCount() - 1);
    setCurrentIndex(m_model->index(row, column));
}

bool AttendanceGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Triggers the view does not honour, cells outside the days, a missing model or an editor
    // already open all go to the base class unchanged.
    const bool asked = trigger == AllEditTriggers || editTriggers().testFlag(trigger);
    if (!asked || !m_model || !m_model->isDayCell(index) || state() == EditingState)
        return QTableView::edit(index, trigger, event);
    if (!m_model->lockedReason(index.row(), index.column()).isEmpty()) {
        emit lockedCell(index);
        return false;
    }
    // A cell holding several entries can't take one number, so the window is asked to open its
    // split entries.
    if (m_model->isSplit(index.row(), index.column())) {
        emit splitRequested(index);
        return false;
    }
    // This is set before the editor is created, because createEditor copies it onto the editor,
    // where the key filter reads it.
    m_delegate->setTyping(trigger == AnyKeyPressed);
    return QTableView::edit(index, trigger, event);
}

void AttendanceGrid::keyPressEvent(QKeyEvent *event)
{
    if (state() != EditingState) {
        if (event->matches(QKeySequence::Paste)) {
            emit pasteRequested();
            return;
        }
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter moves down only without modifiers, or with the keypad one. Any other
            // combination goes on to the base class.
            if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
                moveBy(1, 0);
                return;
            }
            break;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            emit clearRequested();
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *line = new QLineEdit(parent);
    line->setObjectName(QStringLiteral("txtCell"));
    line->setFrame(false);
    line->setAlignment(Qt::AlignCenter);
    // The flag is stored on the editor itself so that eventFilter can read it for that editor.
    line->setProperty("typing", m_typing);
    return line;
}

void CellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(index.data(Qt::DisplayRole).toString());
        line->selectAll();
    }
}

void CellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        m_lastAccepted = model->setData(index, line->text(), Qt::EditRole);
}

bool CellDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *line = qobject_cast<QLineEdit *>(object);
    if (line && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool typing = line->property("typing").toBool();
        int rows = 0, columns = 0;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down: rows = 1; break;
        case Qt::Key_Up: rows = -1; break;
        // Outside typing mode, ← and → give no move, so they reach the line edit and move the
        // caret.
        case Qt::Key_Left: columns = typing ? -1 : 0; break;
        case Qt::Key_Right: columns = typing ? 1 : 0; break;
        default: break;
        }
        if (rows != 0 || columns != 0) {
            // This is reset first: commitData runs setModelData, which overwrites it with the
            // model's answer, and moveRequested passes that answer on.
            m_lastAccepted = true;
            emit commitData(line);
            // The editor closes with NoHint so the view doesn't move by itself; the move comes
            // from moveRequested.
            emit closeEditor(line, QAbstractItemDelegate::NoHint);
            emit moveRequested(rows, columns, m_lastAccepted);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
