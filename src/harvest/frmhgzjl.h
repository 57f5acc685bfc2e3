#pragma once

#include "harvest/certificates.h"

#include <QAbstractTableModel>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The register's rows as read (Certificates::registerRows), each cell's text made when the view asks for it,
// so that ten thousand certificates cost one read and no per-cell objects. Quantities and reprint counts
// are exported as numbers (Csv::ValueRole). A withdrawn certificate is greyed and says who withdrew it,
// when and why.
class CertificateRegisterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(RecordSet rows);
    QString number(int row) const;
    bool voided(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    RecordSet m_rows;
};

// 合格证开具记录: every certificate issued, newest first, found by number, lot code or buyer and by date of
// issue; exported to CSV and traced to its lots by every user; printed again (补打, counted and kept in the
// history) and withdrawn (作废, with a reason) by administrators. Nothing here removes a certificate.
class frmHGZJL : public QDialog {
    Q_OBJECT
public:
    explicit frmHGZJL(QWidget *parent = nullptr);

    Certificates::RegisterFilter filter() const;
    // The numbers of the certificates selected, in the grid's order (the current one when none is).
    QStringList selectedNumbers() const;

    QLineEdit *txtSearch = nullptr;
    QCheckBox *chkDates = nullptr; // the date range applies only while ticked
    QDateEdit *dtFrom = nullptr;
    QDateEdit *dtTo = nullptr;
    QPushButton *cmdQuery = nullptr;
    QTableView *grdCertificates = nullptr;
    QLabel *lblCount = nullptr;
    QComboBox *cboPaper = nullptr;
    QPushButton *cmdReprint = nullptr;
    QPushButton *cmdTrace = nullptr;
    QPushButton *cmdVoid = nullptr; // administrators
    QPushButton *cmdExport = nullptr;
    QPushButton *cmdClose = nullptr;

public slots:
    void query();
    // 补打: counts a reprint of each selected certificate and shows them for printing, marked 补打.
    void reprint();
    // 追溯: the trace sheet of the current certificate's lot, or the list of its lots when it has several.
    void trace();
    // 作废: withdraws the current certificate after asking why (Ui::services().askText); administrators.
    void withdraw();

private:
    CertificateRegisterModel *m_model = nullptr;
};
