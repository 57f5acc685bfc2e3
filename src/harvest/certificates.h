#pragma once

#include "data/gateway.h"
#include "data/lots.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// 承诺达标合格证: the producer printed on every certificate, the lots a certificate may cover, issuing one
// (checked and written in one transaction), printing one again, and the register of those issued. Qt Core
// and the gateway only: the windows are in frmsczxx, frmkjhgz and frmhgzjl, the drawing in
// certificateprint. Every read returns nothing when the database failed (the gateway has told why).
namespace Certificates {

// The commitment every certificate carries, word for word: the heading and its three promises, each
// printed with its tick box.
inline const QString PromiseHeading = QStringLiteral("我承诺对生产销售的食用农产品：");
const QStringList &promises();
// The heading and the promises, each ticked, as the window and the print show them.
QString commitmentText();
// The one sentence that certificates issued before the current form carry, printed on them as it was.
inline const QString FormerCommitmentText = QStringLiteral(
    "我所生产销售的食用农产品：不使用禁用农药兽药、停用兽药和非法添加物；常规农药兽药残留不超标；对承诺的真实性负责。");
// The form of the certificates issued now (stored with each; 0 for those issued before it).
inline constexpr int CurrentForm = 1;

// The bases a commitment may rest on, in the order the certificate prints them.
const QStringList &bases();
// Whether the bases chosen rest on a test (委托检测, 自我检测): the test report's number is then asked.
bool restsOnTest(const QStringList &chosen);
// The bases named in a stored text ("自我承诺,内部质量控制"), in that order; unknown words are dropped.
QStringList basesFrom(const QString &stored);
// The stored text of bases: in that order, joined by commas.
QString basesText(const QStringList &chosen);

// ---- the producer (one row of sczxx) ----

struct Producer {
    QString name;
    QString origin;  // 产地, down to the village
    QString contact; // a telephone number
    QStringList usualBasis;

    // What a certificate needs and is not filled in ("生产者名称、联系方式"); empty when nothing is missing.
    QString missing() const;
};

// The stored producer; an empty one when none has been stored.
std::optional<Producer> producer();
// Stores the producer in one transaction under the save lock, with a History entry (table sczxx) when it
// changed. Texts are kept within their columns' widths by the window that takes them.
bool saveProducer(const Producer &producer, const QString &user, const QString &window);

// ---- lots ----

struct Lot {
    QString id;
    QString code;
    QString plotName;
    QString variety;
    QDate date;
    double harvested = 0; // cssl
    double certified = 0; // what certificates took from it already
    QString reason;       // the reason typed when it was picked inside a safety interval

    // What is left to certify, to the gram: a remainder within a gram is nothing.
    double remaining() const { return double(Lots::grams(harvested - certified)) / 1000; }
};

// The lots of these IDs, in the order given; an ID no lot has is left out.
std::optional<QList<Lot>> lots(const QStringList &ids);
// The lots harvested on a day, by code.
std::optional<QList<Lot>> lotsOf(const QDate &harvestDay);
// The lots harvested from one day to another, by day and code.
std::optional<QList<Lot>> lotsBetween(const QDate &first, const QDate &last);
// The latest harvest day that has a lot with weight left to certify; invalid when there is none.
std::optional<QDate> latestOpenDay();

// Why these lots cannot go on one certificate (they are not all of one variety: one product; a truckload
// out of cold storage holds lots of several days), or empty when they can.
QString mixRefusal(const QList<Lot> &lots);

// The product name a variety gives: the fruit and the variety ("红富士" → "红富士苹果"); the variety itself
// when its fruit is not known or already named in it.
QString productName(const QString &variety);

// ---- certificates ----

struct Line {
    QString lotId;
    QString code;
    double weight = 0;
};

struct Certificate {
    QString number; // "HGZ20260915-001"
    QDate date;     // of issue
    QString product;
    double quantity = 0; // kg, the lines' sum
    QString origin;
    QString producer;
    QString contact;
    QStringList basis;
    QString buyer;
    QStringList lotCodes;
    QString user;
    QDateTime time;
    int reprints = 0;
    QList<Line> lines;
    int form = CurrentForm;    // 0: issued before the current form, printed with its own wording
    QStringList harvestDates;  // of its lots, yyyy-MM-dd, in order
    QString reportNumber;      // the test report behind 委托检测 or 自我检测
    QString laboratory;
    bool voided = false;       // 作废: withdrawn by an administrator
    QString voidUser;
    QDateTime voidTime;
    QString voidReason;
};

// What the QR code of a certificate holds: one "name：value" line each for 合格证编号, 批次, 产品, 数量, 产地,
// 生产者, 联系方式 and 日期, plain UTF-8, so that any phone reads it without a network.
QString qrText(const Certificate &certificate);
// The quantity as the certificate writes it, to the gram: "500公斤".
QString quantityText(double kilograms);

struct Request {
    QList<Line> lines; // lot and weight; the code is read from the lot
    QString product;
    QDate date;
    QString origin;
    QString producer;
    QString contact;
    QStringList basis;
    QString buyer;
    QString reportNumber; // asked when the basis rests on a test
    QString laboratory;
};

struct Outcome {
    enum Status { Issued, Refused, Failed, Voided };
    Status status = Failed;
    Certificate certificate; // Issued: as stored
    QString refusal;         // Refused: why, in the user's words
};

// Checks the request and, when nothing stands in the way, writes the certificate in one transaction that
// holds the write locks of the register and the lots (Module1::lockForWriting): the weight left on each lot
// read again, a number of its own ("HGZ" + date of issue + "-" + sequence), the register's row, a line per
// lot and a History entry. Refused: a weight not above 0 or above what the lot has left, no basis, a lot
// whose plot was sprayed inside its safety interval before the harvest or with a banned pesticide in that
// year up to the harvest, lots of several days or varieties; nothing is then written. Failed: the database
// failed (told by the gateway) and nothing was written.
Outcome issue(const Request &request, const QString &user, const QString &window);

// The certificates of these numbers, with their lines, in the order given; a number no certificate has is
// left out.
std::optional<QList<Certificate>> certificates(const QStringList &numbers);

// Withdraws a certificate (作废) in one transaction under the register's write lock: marked with who, when
// and why, with a History entry (修改, note 作废). Its lines stay, so that the register and the trace still
// name its lots, but its weight counts no more against them; its number is never given again (the
// register keeps the row). Refused: no reason, a reason longer than the register keeps, a certificate
// withdrawn already or not found. The caller checks the user's right (administrators).
Outcome withdraw(const QString &number, const QString &reason, const QString &user, const QString &window);

// Counts one more reprint (补打) of each certificate in one transaction, each with a History entry
// (修改, note 补打); returns them as stored afterwards. A withdrawn certificate is not counted (the window
// refuses to print it again).
std::optional<QList<Certificate>> recordReprints(const QStringList &numbers, const QString &user,
                                                 const QString &window);

// ---- the register ----

struct RegisterFilter {
    QString text; // a part of the number, a lot code or the buyer; empty for every certificate
    QDate from;   // invalid: no first day
    QDate to;     // invalid: no last day
};

// The register's columns, in the order registerRows gives them.
const QStringList &registerHeaders();
// Certificates of the filter, newest first (date of issue, then number): number, date, product, quantity,
// lots, buyer, who issued it, reprints; then whether it was withdrawn (hgzzf), who withdrew it, when and why,
// which the register shows as one column.
std::optional<RecordSet> registerRows(const RegisterFilter &filter);

} // namespace Certificates
