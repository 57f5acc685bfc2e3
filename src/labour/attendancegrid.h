#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

class AttendanceModel;

// The attendance sheet's grid, kept as fast as the paper: a number typed goes straight into the cell, Enter
// and ↓ move down (the next worker, the way a day's column is filled in), ↑ moves up, ← and → move along the
// days while typing; Delete clears the selection and Ctrl+V pastes a block copied from a spreadsheet from
// the current cell on. A split or settled cell is not typed into: the window is asked to open it or to say
// why not.
class AttendanceGrid : public QTableView {
    Q_OBJECT
public:
    explicit AttendanceGrid(QWidget *parent = nullptr);
    using QTableView::edit;

    void setSheetModel(AttendanceModel *model);
    // The day cells selected, in row and column order.
    QModelIndexList selectedDayCells() const;
    // Moves the current cell by rows and columns, staying on the grid.
    void moveBy(int rows, int columns);

signals:
    void splitRequested(const QModelIndex &index);
    void lockedCell(const QModelIndex &index);
    void clearRequested();
    void pasteRequested();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AttendanceModel *m_model = nullptr;
    class CellDelegate *m_delegate = nullptr;
};

// A plain line for a cell's number, committed by Enter or an arrow key, which then move on.
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the editor being opened was opened by typing (the arrows then leave it, as in a sheet) or by
    // F2 or a double click (← and → move in the text).
    void setTyping(bool typing) { m_typing = typing; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    // The editor was committed and closed by a key that moves on.
    void moveRequested(int rows, int columns, bool accepted);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    bool m_typing = false;
    mutable bool m_lastAccepted = true;
};
