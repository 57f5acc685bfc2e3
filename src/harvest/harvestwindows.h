#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The windows of harvest lots beyond their entry and browse forms: the producer printed on certificates,
// issuing a certificate, the register of certificates issued, the trace sheet, the yield analysis.
namespace Harvest {

// Adds the certificate and trace buttons to the harvest entry form (once, however often it is called).
void addHarvestFormButtons();

// 生产者信息 (administrators): the producer's name, origin, contact and usual basis, kept once.
void openProducerInfo(QWidget *parent);

// 开具合格证: a certificate for the lots given (one lot, or several of one day and one variety); with no
// lots given, the window lets the user choose them.
void issueCertificate(QWidget *parent, const QStringList &lotIds = {});

// 合格证开具记录: every certificate issued, listed, exported and traced; printed again and withdrawn (作废)
// by administrators.
void openRegister(QWidget *parent);

// The trace sheet of a lot; and the window that finds one from a certificate number or lot code.
void showTrace(QWidget *parent, const QString &lotId);
// typed: a certificate number or lot code looked up at once (a certificate of several lots lists them).
void openTraceSearch(QWidget *parent, const QString &typed = {});

// 产量分析: kilograms per plot, per mu and per tree, per variety and season.
void openYield(QWidget *parent);

} // namespace Harvest
