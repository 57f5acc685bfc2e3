#pragma once

#include "data/changelog.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// 修改记录: the history's entries over a date range, newest first, filtered by kind, account and action;
// read a page at a time along the (hTime, hID) index, so that it opens at once on any number of entries.
class frmXGJL : public QDialog {
    Q_OBJECT
public:
    static constexpr int PageSize = 500;

    explicit frmXGJL(QWidget *parent = nullptr);

    QDateEdit *dtpFrom;
    QDateEdit *dtpTo;
    QComboBox *cboKind;   // 全部, then the seven kinds
    QComboBox *cboUser;   // 全部, then the accounts
    QComboBox *cboAction; // 全部, then the actions
    QPushButton *cmdQuery;
    QPushButton *cmdMore; // the next page
    QPushButton *cmdClose;
    QTableView *grdHistory;
    QLabel *lblCount;

    ChangeLog::Filter filter() const;

public slots:
    void query();
    void more();

private:
    void append(const ChangeLog::Page &page);

    QStandardItemModel *m_model;
    ChangeLog::Cursor m_next;
};
