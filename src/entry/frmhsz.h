#pragma once

#include "data/recyclebin.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// 回收站: the deleted records not put back or purged. Administrators see every one, other users those they
// deleted themselves. 还原 puts a record back under its own ID; 彻底删除 and 清空回收站 purge for good.
class frmHSZ : public QDialog {
    Q_OBJECT
public:
    explicit frmHSZ(QWidget *parent = nullptr);

    QTableView *grdBin;
    QPushButton *cmdRestore;
    QPushButton *cmdPurge;
    QPushButton *cmdEmpty;
    QPushButton *cmdClose;
    QLabel *lblCount;

    // The records shown, in the grid's order.
    const QList<RecycleBin::Item> &items() const { return m_items; }

public slots:
    void load();
    void restoreSelected();
    void purgeSelected();
    void emptyBin();

private:
    QList<RecycleBin::Item> selected() const;
    void purge(const QList<RecycleBin::Item> &items, const QString &question);

    QStandardItemModel *m_model;
    QList<RecycleBin::Item> m_items;
};
