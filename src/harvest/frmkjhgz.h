#pragma once

#include "harvest/certificateprint.h"
#include "harvest/certificates.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// 开具合格证: the lots harvested from one day to another (a truckload out of cold storage holds several
// days), those to certify ticked with the weight each gives (by default all it has left); the product, the
// producer (from 生产者信息), the date of issue, the buyer, the basis of the commitment and, for a tested
// basis, the test report; then the certificate is issued (Certificates::issue) and shown for printing.
class frmKJHGZ : public QDialog {
    Q_OBJECT
public:
    // The lots of the days of the lots given are listed, the given ones ticked; with none given, those of
    // the latest day with weight left to certify.
    explicit frmKJHGZ(const QStringList &lotIds = {}, QWidget *parent = nullptr);

    enum Column { CodeColumn, DateColumn, PlotColumn, VarietyColumn, HarvestedColumn, CertifiedColumn, RemainingColumn,
                  WeightColumn };

    // Lists the lots harvested on a day, or from one day to another, ticking those of these IDs.
    void listDay(const QDate &day, const QStringList &ticked = {});
    void listDays(const QDate &first, const QDate &last, const QStringList &ticked = {});
    // Ticks or unticks the lot of this ID; sets the weight it gives (a text as typed).
    void tick(const QString &lotId, bool ticked);
    void setWeight(const QString &lotId, const QString &weight);
    QStringList tickedIds() const;

    // Checks what was typed and issues the certificate; true when it was issued (and then shown for
    // printing). Refusals are shown and nothing is written.
    bool issue();
    // The certificate issued last.
    const Certificates::Certificate &issued() const { return m_issued; }

    QDateEdit *dtHarvest = nullptr;   // the first harvest day listed
    QDateEdit *dtHarvestTo = nullptr; // the last
    QTableWidget *gridLots = nullptr;
    QLabel *lblTotal = nullptr;
    QLineEdit *txtProduct = nullptr;
    QLineEdit *txtOrigin = nullptr;
    QLineEdit *txtProducer = nullptr;
    QLineEdit *txtContact = nullptr;
    QDateEdit *dtIssue = nullptr;
    QLineEdit *txtBuyer = nullptr;
    QList<QCheckBox *> chkBasis;
    QLineEdit *txtReport = nullptr;     // 检测报告编号: asked while 委托检测 or 自我检测 is ticked
    QLineEdit *txtLaboratory = nullptr; // 检测机构
    QLabel *lblCommitment = nullptr;
    QComboBox *cboPaper = nullptr;
    QPushButton *CmdProducer = nullptr; // administrators: 生产者信息
    QPushButton *CmdIssue = nullptr;
    QPushButton *CmdCancel = nullptr;

private:
    int rowOf(const QString &lotId) const;
    void loadProducer(bool withBasis);
    void lotsChanged();
    void basisChanged();

    bool m_productTyped = false; // the user changed the product name: it is no longer filled from the variety
    bool m_listing = false;
    Certificates::Certificate m_issued;
};
