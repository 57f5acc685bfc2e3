/*
 * Issues, withdraws and reprints the certificates kept in the register table hgzb, whose per-lot
 * weights live in hgzcs, and reads them back. Lots come from csb with what unwithdrawn
 * certificates already took from them, and the producer from the one-row table sczxx. issue checks
 * a request first without the database, then under write locks on the certificate and harvest
 * tables it rechecks the weights left, the variety and the spray safety, takes the day's next
 * number and writes the certificate, its lines and a history entry before committing. withdraw and
 * recordReprints lock the register the same way and record each row's before and after in the
 * history. Across the file a nullopt means the database failed, while an empty result means
 * nothing was found.
 */
#include "harvest/certificates.h"

#include "data/bannedpesticides.h"
#include "data/dates.h"
#include "data/history.h"
#include "data/numbers.h"
#include "data/schema.h"
#include "data/spraysafety.h"
#include "shell/clock.h"
#include "shell/module1.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace Certificates {
namespace {

// Half a gram: weights are kept to the gram, and less is rounding, not weight.
constexpr double HalfGram = 0.0005;

// What the certificates not withdrawn took from the lot c.
const QString CertifiedSum = QStringLiteral(
    "coalesce((select sum(h.hcsl) from hgzcs h left join hgzb b on b.hgzID=h.hchgzid "
    "where h.hccsid=c.csID and coalesce(b.hgzzf, 0)=0), 0)");

// Column order is fixed here: 0 id, 1 code, 2 csydName, 3 cspz, 4 date, 5 harvested weight, 6
// reason, 7 certified sum. lotsFrom reads by position, so any change here must be matched there. A
// line whose certificate row is gone still counts, because the coalesce treats a missing hgzzf as
// not withdrawn.
const QString LotColumns = QStringLiteral("select c.csID, c.cscode, c.csydName, c.cspz, c.csdate, c.cssl, c.csreason, ")
                           + CertifiedSum + QStringLiteral(" from csb c ");

// The register's columns as certificateFrom reads them.
const QString CertificateColumns = QStringLiteral(
    "select hgzID, hgzdate, hgzproduct, hgzsl, hgzcd, hgzscz, hgzlx, hgzyj, hgzbuyer, hgzlots, hgzuser, hgztime, hgzbd, "
    "hgzbs, hgzcsrq, hgzbgbh, hgzjcjg, hgzzf, hgzzfuser, hgzzftime, hgzzfyy from hgzb ");

// issue joins the harvest dates with this separator and certificateFrom splits on it, so both
// sides must stay the same.
const QString DateSeparator = QStringLiteral("、");

// One Lot per row, with texts trimmed and the date parsed. Index 7 (the certified sum) is passed
// before index 6 (the reason) to follow Lot's order of members.
QList<Lot> lotsFrom(const RecordSet &rows)
{
    QList<Lot> found;
    for (int r = 0; r < rows.RecordCount(); ++r)
        found.append({rows.text(r, 0), rows.text(r, 1).trimmed(), rows.text(r, 2).trimmed(), rows.text(r, 3).trimmed(),
                      Dates::parse(rows.text(r, 4)), rows.number(r, 5), rows.number(r, 7), rows.text(r, 6).trimmed()});
    return found;
}

// A whole row of one of the certificate tables, column → value; empty when there is none.
std::optional<QVariantMap> rowOf(const QString &table, const QString &sql, const QVariantList &parameters = {})
{
    // A failed query is passed up as nullopt. A query with no rows still gives an empty map, which
    // callers take as "no such row".
    const std::optional<RecordSet> found = Module1::ExecuteSQL(sql, parameters);
    if (!found)
        return std::nullopt;
    QVariantMap row;
    // Values are paired by position with the schema's column names, so the select must list its
    // columns in the schema's order starting from the first. Only row 0 is read, and the loop
    // stops at whichever list is shorter.
    const QStringList columns = Schema::columnNames(table);
    for (int c = 0; found->RecordCount() > 0 && c < columns.size() && c < found->columnCount(); ++c)
        row.insert(columns[c], found->value(0, c));
    return row;
}

// Reads the four columns producer() uses, and gives an empty map when the table has no row.
std::optional<QVariantMap> producerRow()
{
    return rowOf(Schema::ProducerTable, QStringLiteral("select sczName, sczcd, sczlx, sczyj from sczxx"));
}

// The whole row serves as the before/after image of history entries and as the existence check in
// withdraw and recordReprints.
std::optional<QVariantMap> certificateRow(const QString &number)
{
    return rowOf(Schema::CertificateTable, QStringLiteral("select * from hgzb where hgzID=?"), {number});
}

// A change of a certificate's row (a reprint counted, a withdrawal), as its history entry.
bool recordChange(const QString &user, const QString &window, const QVariantMap &before, const QVariantMap &after,
                  const QString &note)
{
    History::Entry change;
    change.user = user;
    change.window = window;
    change.table = Schema::CertificateTable;
    change.record = before.value(QStringLiteral("hgzID")).toString();
    change.action = History::Action::Modify;
    change.before = before;
    change.after = after;
    change.note = note;
    return History::record(change);
}

// One line per lot, code with variety and harvest date, for refusal messages that list the lots
// chosen.
QString lotList(const QList<Lot> &lots)
{
    QStringList lines;
    for (const Lot &lot : lots)
        lines << QStringLiteral("%1（%2，%3）").arg(lot.code, lot.variety, Dates::toText(lot.date));
    return lines.join(QLatin1Char('\n'));
}

// Why the plot of a lot forbids a certificate: a spraying whose safety interval the harvest fell inside, or
// a banned pesticide sprayed in the harvest's year up to the harvest. Empty when neither.
std::optional<QString> safetyRefusal(const Lot &lot)
{
    const auto unsafe = SpraySafety::unsafeForHarvest(lot.plotName, lot.date);
    if (!unsafe)
        return std::nullopt;
    if (!unsafe->isEmpty()) {
        QStringList lines;
        for (const SpraySafety::Spraying &s : *unsafe)
            lines << QStringLiteral("农药：%1，喷药日期：%2，安全采收日期：%3起")
                         .arg(s.pesticide, Dates::toText(s.date), Dates::toText(s.firstSafe));
        return QStringLiteral("批次“%1”采收时（%2）园地“%3”仍处于农药安全间隔期内，不能开具合格证：\n%4")
            .arg(lot.code, Dates::toText(lot.date), lot.plotName, lines.join(QLatin1Char('\n')));
    }
    const auto season = SpraySafety::sprayings(lot.plotName, QDate(lot.date.year(), 1, 1), lot.date);
    if (!season)
        return std::nullopt;
    QStringList banned;
    for (const SpraySafety::Spraying &s : *season)
        if (const BannedPesticides::Entry *ban = BannedPesticides::find(s.pesticide, s.date.year()))
            banned << QStringLiteral("农药：%1（含禁用农药“%2”），喷药日期：%3").arg(s.pesticide, ban->name, Dates::toText(s.date));
    if (!banned.isEmpty())
        return QStringLiteral("批次“%1”的园地“%2”在%3年采收前喷过禁用农药，不能开具合格证：\n%4")
            .arg(lot.code, lot.plotName)
            .arg(lot.date.year())
            .arg(banned.join(QLatin1Char('\n')));
    return QString();
}

// The texts of a request that do not fit their columns, or are missing.
QString textRefusal(const Request &request)
{
    struct Field {
        QString caption;
        QString text;
        const char *column;
        bool required;
    };
    const QList<Field> fields{{QStringLiteral("产品名称"), request.product, "hgzproduct", true},
                              {QStringLiteral("产地"), request.origin, "hgzcd", true},
                              {QStringLiteral("生产者"), request.producer, "hgzscz", true},
                              {QStringLiteral("联系方式"), request.contact, "hgzlx", true},
                              {QStringLiteral("购买方"), request.buyer, "hgzbuyer", false},
                              {QStringLiteral("检测报告编号"), request.reportNumber, "hgzbgbh", false},
                              {QStringLiteral("检测机构"), request.laboratory, "hgzjcjg", false}};
    for (const Field &f : fields) {
        const QString text = f.text.trimmed();
        if (f.required && text.isEmpty())
            return QStringLiteral("%1不能为空！").arg(f.caption);
        const int width = Schema::columnWidth(
            Schema::CertificateTable, Schema::column(Schema::CertificateTable, QString::fromLatin1(f.column)).position);
        if (width > 0 && text.size() > width)
            return QStringLiteral("%1太长，最多%2个字。").arg(f.caption).arg(width);
    }
    return {};
}

// The next number of a day of issue, read under the register's write lock.
std::optional<QString> nextNumber(const QDate &date)
{
    const QString stem = QStringLiteral("HGZ") + date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
    const std::optional<RecordSet> numbers = Module1::ExecuteSQL(
        QStringLiteral("select hgzID from hgzb where hgzID like ?") + Module1::LikeEscape, {Module1::likeBeginsWith(stem)});
    if (!numbers)
        return std::nullopt;
    int highest = 0;
    for (int r = 0; r < numbers->RecordCount(); ++r) {
        bool ok = false;
        const int sequence = numbers->text(r, 0).mid(stem.size()).toInt(&ok);
        if (ok)
            highest = std::max(highest, sequence);
    }
    return stem + QStringLiteral("%1").arg(highest + 1, 3, 10, QLatin1Char('0'));
}

// Reads columns in CertificateColumns' order. The reprint count and the form are rounded from
// numbers, a non-zero hgzzf means withdrawn, and lot codes split on the same "、" that issue joins
// them with.
Certificate certificateFrom(const RecordSet &rows, int r)
{
    Certificate c;
    c.number = rows.text(r, 0).trimmed();
    c.date = Dates::parse(rows.text(r, 1));
    c.product = rows.text(r, 2).trimmed();
    c.quantity = rows.number(r, 3);
    c.origin = rows.text(r, 4).trimmed();
    c.producer = rows.text(r, 5).trimmed();
    c.contact = rows.text(r, 6).trimmed();
    c.basis = basesFrom(rows.text(r, 7));
    c.buyer = rows.text(r, 8).trimmed();
    c.lotCodes = rows.text(r, 9).split(QStringLiteral("、"), Qt::SkipEmptyParts);
    c.user = rows.text(r, 10).trimmed();
    c.time = QDateTime::fromString(rows.text(r, 11), Dates::DateTimeFormat);
    c.reprints = qRound(rows.number(r, 12));
    c.form = qRound(rows.number(r, 13));
    c.harvestDates = rows.text(r, 14).split(DateSeparator, Qt::SkipEmptyParts);
    c.reportNumber = rows.text(r, 15).trimmed();
    c.laboratory = rows.text(r, 16).trimmed();
    c.voided = rows.number(r, 17) != 0;
    c.voidUser = rows.text(r, 18).trimmed();
    c.voidTime = QDateTime::fromString(rows.text(r, 19), Dates::DateTimeFormat);
    c.voidReason = rows.text(r, 20).trimmed();
    return c;
}

} // namespace

// The order matters: index 0 and 1 are the two test bases that restsOnTest checks, and index 0
// also requires a laboratory in issue. basesText writes the chosen bases in this order.
const QStringList &bases()
{
    static const QStringList all{QStringLiteral("委托检测"), QStringLiteral("自我检测"), QStringLiteral("内部质量控制"),
                                 QStringLiteral("自我承诺")};
    return all;
}

const QStringList &promises()
{
    static const QStringList all{QStringLiteral("不使用禁用农药兽药、停用兽药和非法添加物"),
                                 QStringLiteral("常规农药兽药残留不超标"), QStringLiteral("对承诺的真实性负责")};
    return all;
}

// PromiseHeading comes first, then each promise on its own line behind a ticked box.
QString commitmentText()
{
    QStringList lines{PromiseHeading};
    for (const QString &promise : promises())
        lines << QStringLiteral("☑") + promise;
    return lines.join(QLatin1Char('\n'));
}

bool restsOnTest(const QStringList &chosen)
{
    return chosen.contains(bases().at(0)) || chosen.contains(bases().at(1));
}

// Splits on commas, ideographic commas, semicolons and whitespace, then keeps only the known
// bases, each once and in canonical order. For example "自我承诺，委托检测 委托检测" becomes [委托检测, 自我承诺];
// unknown words are dropped.
QStringList basesFrom(const QString &stored)
{
    const QStringList words = stored.split(QRegularExpression(QStringLiteral("[,，、;；\\s]+")), Qt::SkipEmptyParts);
    return basesText(words).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Walks bases() rather than chosen, so duplicates and unknown entries vanish and the order is
// always the canonical one.
QString basesText(const QStringList &chosen)
{
    QStringList ordered;
    for (const QString &basis : bases())
        if (chosen.contains(basis))
            ordered << basis;
    return ordered.join(QLatin1Char(','));
}

// Captions of the blank required fields, joined by "、"; empty when all three are filled.
QString Producer::missing() const
{
    QStringList names;
    if (name.trimmed().isEmpty())
        names << QStringLiteral("生产者名称");
    if (origin.trimmed().isEmpty())
        names << QStringLiteral("产地");
    if (contact.trimmed().isEmpty())
        names << QStringLiteral("联系方式");
    return names.join(QStringLiteral("、"));
}

// When the table is empty the row map is empty, so a Producer with all fields blank is returned
// rather than nullopt.
std::optional<Producer> producer()
{
    const std::optional<QVariantMap> row = producerRow();
    if (!row)
        return std::nullopt;
    return Producer{row->value(QStringLiteral("sczName")).toString().trimmed(),
                    row->value(QStringLiteral("sczcd")).toString().trimmed(),
                    row->value(QStringLiteral("sczlx")).toString().trimmed(),
                    basesFrom(row->value(QStringLiteral("sczyj")).toString())};
}

// The before and after rows are read inside the same transaction and lock. History is written only
// when the row actually changed, as an Add when the table was empty before. Every failure returns
// false before the commit.
bool saveProducer(const Producer &p, const QString &user, const QString &window)
{
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::ProducerTable))
        return false;
    const std::optional<QVariantMap> before = producerRow();
    if (!before)
        return false;
    // The table keeps one row: whatever was there is replaced.
    if (!Module1::ExecuteCommand(QStringLiteral("delete from sczxx"))
        || !Module1::ExecuteCommand(QStringLiteral("insert into sczxx (sczName, sczcd, sczlx, sczyj) values (?, ?, ?, ?)"),
                                    {p.name.trimmed(), p.origin.trimmed(), p.contact.trimmed(), basesText(p.usualBasis)}))
        return false;
    const std::optional<QVariantMap> after = producerRow();
    if (!after)
        return false;
    if (*before != *after) {
        History::Entry change;
        change.user = user;
        change.window = window;
        change.table = Schema::ProducerTable;
        change.record = p.name.trimmed();
        change.action = before->isEmpty() ? History::Action::Add : History::Action::Modify;
        change.before = *before;
        change.after = *after;
        if (!History::record(change))
            return false;
    }
    return transaction.commit();
}

// One query per id, keeping the order of ids. An id with no lot adds nothing, so the list can be
// shorter than ids; issue compares the sizes to notice deleted lots, and pairs lots with request
// lines by index.
std::optional<QList<Lot>> lots(const QStringList &ids)
{
    QList<Lot> found;
    for (const QString &id : ids) {
        const std::optional<RecordSet> rows = Module1::ExecuteSQL(LotColumns + QStringLiteral("where c.csID=?"),
                                                                  {id.trimmed()});
        if (!rows)
            return std::nullopt;
        found << lotsFrom(*rows);
    }
    return found;
}

std::optional<QList<Lot>> lotsOf(const QDate &harvestDay)
{
    return lotsBetween(harvestDay, harvestDay);
}

// Both ends are inclusive. Results are ordered by date, then code, then id.
std::optional<QList<Lot>> lotsBetween(const QDate &first, const QDate &last)
{
    const std::optional<RecordSet> rows =
        Module1::ExecuteSQL(LotColumns + QStringLiteral("where c.csdate>=? and c.csdate<=? order by c.csdate, c.cscode, c.csID"),
                            {Dates::toText(first), Dates::toText(last)});
    if (!rows)
        return std::nullopt;
    return lotsFrom(*rows);
}

// Finds the latest harvest day that still has a lot with at least half a gram not yet certified;
// rounding below that is not counted as weight. When no row comes back the result is an invalid
// QDate.
std::optional<QDate> latestOpenDay()
{
    const std::optional<RecordSet> rows = Module1::ExecuteSQL(QStringLiteral(
        "select max(c.csdate) from csb c where c.cssl - ") + CertifiedSum + QStringLiteral(" >= ?"),
        {HalfGram});
    if (!rows)
        return std::nullopt;
    return rows->RecordCount() > 0 ? Dates::parse(rows->text(0, 0)) : QDate();
}

// Every variety is compared with the first one, ignoring case. An empty list passes.
QString mixRefusal(const QList<Lot> &lots)
{
    if (lots.isEmpty())
        return {};
    const Lot &first = lots.first();
    for (const Lot &lot : lots)
        if (lot.variety.compare(first.variety, Qt::CaseInsensitive) != 0)
            return QStringLiteral("一张合格证只能开给同一品种的批次（作为一车货，可以是几天采收的）。所选的批次不是：\n%1")
                .arg(lotList(lots));
    return {};
}

// A name that already contains a fruit word is kept as it is. Otherwise the first known variety
// that begins the name adds its fruit: "红富士" becomes "红富士苹果" and "雪花" becomes "雪花梨". Because the
// fruit words are checked first, "梨枣" contains "梨" and stays "梨枣", even though it is listed under
// 枣.
QString productName(const QString &variety)
{
    // Varieties common in Chinese orchards and their fruit. A variety that names its fruit itself
    // ("砀山酥梨", "巨峰葡萄") or is not known here stays as it is; the window lets the user change it.
    static const QList<std::pair<QStringList, QString>> fruits{
        {{"红富士", "富士", "嘎啦", "嘎拉", "国光", "秦冠", "红星", "金帅", "乔纳金", "华硕", "瑞阳", "瑞雪", "维纳斯黄金",
          "红将军", "烟富", "长富"}, QStringLiteral("苹果")},
        {{"酥梨", "雪花", "鸭梨", "丰水", "黄冠", "翠冠", "玉露香", "库尔勒香"}, QStringLiteral("梨")},
        {{"巨峰", "夏黑", "阳光玫瑰", "红提", "赤霞珠", "玫瑰香", "藤稔", "醉金香"}, QStringLiteral("葡萄")},
        {{"水蜜", "油桃", "蟠桃", "黄桃", "白凤", "湖景", "春雪", "中华寿桃"}, QStringLiteral("桃")},
        {{"美早", "红灯", "黑珍珠", "萨米脱", "布鲁克斯"}, QStringLiteral("樱桃")},
        {{"徐香", "红阳", "海沃德", "翠香", "金艳"}, QStringLiteral("猕猴桃")},
        {{"冬枣", "骏枣", "灰枣", "梨枣"}, QStringLiteral("枣")},
        {{"脐橙", "赣南", "纽荷尔", "冰糖"}, QStringLiteral("橙")},
        {{"沙糖", "砂糖", "南丰", "温州蜜"}, QStringLiteral("桔")},
        {{"琯溪", "沙田", "红心柚"}, QStringLiteral("柚")},
        {{"凯特", "金太阳", "大接杏"}, QStringLiteral("杏")},
        {{"突尼斯软籽", "会理"}, QStringLiteral("石榴")},
    };
    static const QStringList fruitWords{"苹果", "梨", "葡萄", "桃", "樱桃", "猕猴桃", "枣", "橙", "桔", "橘", "柑", "柚",
                                        "杏", "李", "柿", "石榴", "山楂", "板栗", "核桃", "杨梅", "荔枝", "龙眼", "芒果",
                                        "枇杷", "莓"};
    const QString name = variety.trimmed();
    for (const QString &fruit : fruitWords)
        if (name.contains(fruit))
            return name;
    for (const auto &[names, fruit] : fruits)
        for (const QString &known : names)
            if (name.startsWith(known))
                return name + fruit;
    return name;
}

QString quantityText(double kilograms)
{
    return Lots::weightText(kilograms) + QStringLiteral("公斤");
}

// Eight labelled lines, with lot codes joined by "、" as in the register.
QString qrText(const Certificate &c)
{
    return QStringList{QStringLiteral("合格证编号：") + c.number,
                       QStringLiteral("批次：") + c.lotCodes.join(QStringLiteral("、")),
                       QStringLiteral("产品：") + c.product,
                       QStringLiteral("数量：") + quantityText(c.quantity),
                       QStringLiteral("产地：") + c.origin,
                       QStringLiteral("生产者：") + c.producer,
                       QStringLiteral("联系方式：") + c.contact,
                       QStringLiteral("日期：") + Dates::toText(c.date)}
        .join(QLatin1Char('\n'));
}

// refuse marks the outcome Refused with the reason and returns a copy. Returning outcome without
// setting a status leaves its default status, which is how database failures come back.
Outcome issue(const Request &request, const QString &user, const QString &window)
{
    Outcome outcome;
    const auto refuse = [&outcome](const QString &why) {
        outcome.status = Outcome::Refused;
        outcome.refusal = why;
        return outcome;
    };

    // What can be judged without the database.
    if (request.lines.isEmpty())
        return refuse(QStringLiteral("请选择要开具合格证的批次。"));
    // Ids are compared after trimming, so " A" and "A" count as the same lot.
    QSet<QString> ids;
    for (const Line &line : request.lines) {
        if (ids.contains(line.lotId.trimmed()))
            return refuse(QStringLiteral("同一个批次只能列一次。"));
        ids.insert(line.lotId.trimmed());
    }
    // At least one known basis is needed; basesText drops unknown words, so a basis list made only
    // of those is refused.
    if (request.basis.isEmpty() || basesText(request.basis).isEmpty())
        return refuse(QStringLiteral("请至少勾选一项承诺依据。"));
    const bool tested = restsOnTest(request.basis);
    if (tested && request.reportNumber.trimmed().isEmpty())
        return refuse(QStringLiteral("勾选了委托检测或自我检测，请填写检测报告编号。"));
    if (request.basis.contains(bases().at(0)) && request.laboratory.trimmed().isEmpty())
        return refuse(QStringLiteral("勾选了委托检测，请填写检测机构。"));
    // A weight must be whole grams: 1.234 kg gives 1234 and passes, but 1.2345 kg gives 1234.5
    // against a whole-gram count and is refused.
    for (const Line &line : request.lines)
        if (std::abs(line.weight * 1000 - double(Lots::grams(line.weight))) > 1e-6)
            return refuse(QStringLiteral("开具数量最多精确到克（三位小数）。"));
    if (!request.date.isValid())
        return refuse(QStringLiteral("请填写开具日期。"));
    if (const QString why = textRefusal(request); !why.isEmpty())
        return refuse(why);

    // Another computer's certificate waits for this one, and no lot changes meanwhile: the weights left
    // are read and the number taken under both locks.
    Transaction transaction;
    // Failing to start the transaction or to take either lock returns with no refusal, as a
    // database failure.
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::CertificateTable)
        || !Module1::lockForWriting(Schema::HarvestTable))
        return outcome;
    QStringList lotIds;
    for (const Line &line : request.lines)
        lotIds << line.lotId.trimmed();
    const std::optional<QList<Lot>> found = lots(lotIds);
    if (!found)
        return outcome;
    // lots() skips ids it cannot find, so a shorter list means some lots were deleted since they
    // were chosen.
    if (found->size() != lotIds.size())
        return refuse(QStringLiteral("所选的批次有的已被删除，请重新选择。"));
    if (const QString why = mixRefusal(*found); !why.isEmpty())
        return refuse(why);

    Certificate c;
    c.date = request.date;
    c.product = request.product.trimmed();
    c.origin = request.origin.trimmed();
    c.producer = request.producer.trimmed();
    c.contact = request.contact.trimmed();
    // Passing through basesText and basesFrom stores the basis deduplicated and in canonical
    // order.
    c.basis = basesFrom(basesText(request.basis));
    c.buyer = request.buyer.trimmed();
    // A report is printed only beside the test it stands for.
    if (tested) {
        c.reportNumber = request.reportNumber.trimmed();
        c.laboratory = request.laboratory.trimmed();
    }
    // The user name is cut to the width of its column so that the insert fits.
    c.user = user.trimmed().left(
        Schema::columnWidth(Schema::CertificateTable, Schema::column(Schema::CertificateTable, QStringLiteral("hgzuser")).position));
    c.time = Clock::now();
    // The total is summed in integer grams so floating-point error does not build up: 0.1 kg plus
    // 0.2 kg gives 100 + 200 = 300 g, stored as exactly 0.3.
    qint64 totalGrams = 0;
    // found is in request order because lots() queries id by id, so index i pairs each lot with
    // its request line.
    for (int i = 0; i < found->size(); ++i) {
        const Lot &lot = found->at(i);
        const double weight = request.lines[i].weight;
        // Compared to the gram: exactly what is left may be certified, a gram more may not.
        const qint64 left = Lots::grams(lot.remaining());
        if (left <= 0 || Lots::grams(weight) > left)
            return refuse(QStringLiteral("批次“%1”采收%2，已开具合格证%3，最多还可开具 %4 公斤。")
                              .arg(lot.code, quantityText(lot.harvested), quantityText(lot.certified),
                                   Lots::weightText(std::max(0.0, lot.remaining()))));
        // A line of zero grams is refused here; a lot with nothing left was already refused by the
        // check above.
        if (Lots::grams(weight) <= 0)
            return refuse(QStringLiteral("批次“%1”的开具数量应大于0。").arg(lot.code));
        // The certificate cannot be dated before the harvest of any of its lots.
        if (request.date < lot.date)
            return refuse(QStringLiteral("开具日期（%1）不能早于批次“%2”的采收日期（%3）。")
                              .arg(Dates::toText(request.date), lot.code, Dates::toText(lot.date)));
        // nullopt means a safety query failed, which is a database failure rather than a refusal.
        const std::optional<QString> unsafe = safetyRefusal(lot);
        if (!unsafe)
            return outcome;
        if (!unsafe->isEmpty())
            return refuse(*unsafe);
        c.lines.append({lot.id, lot.code, weight});
        c.lotCodes << lot.code;
        totalGrams += Lots::grams(weight);
        // Each harvest day is kept once, as text. The list is sorted after the loop, and the
        // yyyy-MM-dd-like text sorts by date only if Dates::toText keeps that layout.
        if (!c.harvestDates.contains(Dates::toText(lot.date)))
            c.harvestDates << Dates::toText(lot.date);
    }
    c.quantity = double(totalGrams) / 1000;
    c.harvestDates.sort();
    c.form = CurrentForm;

    // Taken under the register lock acquired above, so two computers cannot both compute the same
    // next number.
    const std::optional<QString> number = nextNumber(c.date);
    if (!number)
        return outcome;
    c.number = *number;
    // With "on conflict do nothing" a duplicate number inserts no row instead of failing; the
    // count of rows inserted tells the two cases apart.
    int inserted = 0;
    if (!Module1::ExecuteCommand(
            QStringLiteral("insert into hgzb (hgzID, hgzdate, hgzproduct, hgzsl, hgzcd, hgzscz, hgzlx, hgzyj, hgzbuyer, "
                           "hgzlots, hgzuser, hgztime, hgzbd, hgzmemo, hgzbs, hgzcsrq, hgzbgbh, hgzjcjg, hgzzf, hgzzfuser, "
                           "hgzzftime, hgzzfyy) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                           "on conflict do nothing"),
            {c.number, Dates::toText(c.date), c.product, c.quantity, c.origin, c.producer, c.contact, basesText(c.basis),
             c.buyer, c.lotCodes.join(QStringLiteral("、")), c.user, Dates::toText(c.time), 0.0, QString(),
             double(c.form), c.harvestDates.join(DateSeparator), c.reportNumber, c.laboratory, 0.0, QString(), QString(),
             QString()},
            &inserted))
        return outcome;
    if (inserted != 1)
        return refuse(QStringLiteral("合格证编号%1已被占用，合格证没有开具，请再试一次。").arg(c.number));
    // Collects "code: weight" for each lot, to be used in the history note.
    QStringList taken;
    for (const Line &line : std::as_const(c.lines)) {
        // Two line IDs made in the same second can be equal: a new one is drawn until one is free.
        constexpr int Tries = 200;
        // Up to 200 new ids are drawn per line. A conflict inserts nothing and tries again;
        // running out of tries refuses the whole certificate.
        for (int attempt = 0;; ++attempt) {
            if (attempt == Tries)
                return refuse(QStringLiteral("数据库不接受新的记录，合格证没有开具。"));
            const QString id = Module1::NewRecordID();
            if (!Module1::ExecuteCommand(QStringLiteral("insert into hgzcs (hcID, hchgzid, hccsid, hccode, hcsl) "
                                                        "values (?, ?, ?, ?, ?) on conflict do nothing"),
                                         {id, c.number, line.lotId, line.code, line.weight}, &inserted))
                return outcome;
            if (inserted == 1)
                break;
        }
        taken << QStringLiteral("%1：%2").arg(line.code, quantityText(line.weight));
    }
    History::Entry change;
    change.user = user;
    change.window = window;
    change.table = Schema::CertificateTable;
    change.record = c.number;
    change.action = History::Action::Add;
    // The stored row, re-read after the inserts, is what the history records as the new state.
    const std::optional<QVariantMap> after = certificateRow(c.number);
    if (!after)
        return outcome;
    change.after = *after;
    change.note = QStringLiteral("批次 ") + taken.join(QStringLiteral("；"));
    // Only after both the history entry and the commit succeed is the certificate reported as
    // issued.
    if (!History::record(change) || !transaction.commit())
        return outcome;
    outcome.status = Outcome::Issued;
    outcome.certificate = c;
    return outcome;
}

// Numbers with no row are skipped, so the result can be shorter than numbers. A failed query for
// either the certificate or its lines fails the whole call.
std::optional<QList<Certificate>> certificates(const QStringList &numbers)
{
    QList<Certificate> found;
    for (const QString &number : numbers) {
        const std::optional<RecordSet> rows =
            Module1::ExecuteSQL(CertificateColumns + QStringLiteral("where hgzID=?"), {number.trimmed()});
        if (!rows)
            return std::nullopt;
        if (rows->RecordCount() == 0)
            continue;
        Certificate c = certificateFrom(*rows, 0);
        const std::optional<RecordSet> lines = Module1::ExecuteSQL(
            QStringLiteral("select hccsid, hccode, hcsl from hgzcs where hchgzid=?"), {c.number});
        if (!lines)
            return std::nullopt;
        for (int r = 0; r < lines->RecordCount(); ++r)
            c.lines.append({lines->text(r, 0), lines->text(r, 1).trimmed(), lines->number(r, 2)});
        // In the order the certificate names its lots.
        std::stable_sort(c.lines.begin(), c.lines.end(), [&c](const Line &a, const Line &b) {
            return c.lotCodes.indexOf(a.code) < c.lotCodes.indexOf(b.code);
        });
        found << c;
    }
    return found;
}

// The reason is checked before any lock is taken. Inside the transaction the row must exist and
// must not already be withdrawn; then it is marked, re-read and logged. The certificate is re-read
// after the commit, and if that read fails the status is still Voided but the certificate is left
// unset.
Outcome withdraw(const QString &number, const QString &reason, const QString &user, const QString &window)
{
    Outcome outcome;
    const auto refuse = [&outcome](const QString &why) {
        outcome.status = Outcome::Refused;
        outcome.refusal = why;
        return outcome;
    };
    const QString why = reason.trimmed();
    if (why.isEmpty())
        return refuse(QStringLiteral("请填写作废原因。"));
    const int width = Schema::columnWidth(Schema::CertificateTable,
                                          Schema::column(Schema::CertificateTable, QStringLiteral("hgzzfyy")).position);
    if (why.size() > width)
        return refuse(QStringLiteral("作废原因太长，最多%1个字。").arg(width));
    // The user name is cut to the width of its column so that the update fits.
    const QString who = user.trimmed().left(Schema::columnWidth(
        Schema::CertificateTable, Schema::column(Schema::CertificateTable, QStringLiteral("hgzzfuser")).position));

    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::CertificateTable))
        return outcome;
    const std::optional<QVariantMap> before = certificateRow(number.trimmed());
    if (!before)
        return outcome;
    if (before->isEmpty())
        return refuse(QStringLiteral("合格证“%1”不存在，可能已被数据初始化清除。").arg(number.trimmed()));
    if (before->value(QStringLiteral("hgzzf")).toDouble() != 0)
        return refuse(QStringLiteral("合格证“%1”已作废。").arg(number.trimmed()));
    const QDateTime now = Clock::now();
    if (!Module1::ExecuteCommand(
            QStringLiteral("update hgzb set hgzzf=1, hgzzfuser=?, hgzzftime=?, hgzzfyy=? where hgzID=?"),
            {who, Dates::toText(now), why, number.trimmed()}))
        return outcome;
    const std::optional<QVariantMap> after = certificateRow(number.trimmed());
    if (!after)
        return outcome;
    if (!recordChange(user, window, *before, *after, QStringLiteral("作废：") + why) || !transaction.commit())
        return outcome;
    const auto stored = certificates({number.trimmed()});
    if (stored && !stored->isEmpty())
        outcome.certificate = stored->first();
    outcome.status = Outcome::Voided;
    return outcome;
}

// The inner block ends the transaction before certificates() reads the rows back. Missing numbers
// are skipped. The update's where clause leaves withdrawn certificates alone, and a count of zero
// skips their history entry, so only live certificates get their reprint count raised.
std::optional<QList<Certificate>> recordReprints(const QStringList &numbers, const QString &user, const QString &window)
{
    {
        Transaction transaction;
        if (!transaction.isActive() || !Module1::lockForWriting(Schema::CertificateTable))
            return std::nullopt;
        for (const QString &number : numbers) {
            const std::optional<QVariantMap> before = certificateRow(number.trimmed());
            if (!before)
                return std::nullopt;
            if (before->isEmpty())
                continue;
            int counted = 0;
            if (!Module1::ExecuteCommand(QStringLiteral("update hgzb set hgzbd=coalesce(hgzbd, 0)+1 "
                                                        "where hgzID=? and coalesce(hgzzf, 0)=0"),
                                         {number.trimmed()}, &counted))
                return std::nullopt;
            if (counted == 0)
                continue;
            const std::optional<QVariantMap> after = certificateRow(number.trimmed());
            if (!after)
                return std::nullopt;
            if (!recordChange(user, window, *before, *after, QStringLiteral("补打")))
                return std::nullopt;
        }
        if (!transaction.commit())
            return std::nullopt;
    }
    return certificates(numbers);
}

const QStringList &registerHeaders()
{
    static const QStringList headers{QStringLiteral("合格证编号"), QStringLiteral("开具日期"), QStringLiteral("产品名称"),
                                     QStringLiteral("数量(公斤)"), QStringLiteral("批次"),   QStringLiteral("购买方"),
                                     QStringLiteral("开具人"),     QStringLiteral("补打次数"), QStringLiteral("作废")};
    return headers;
}

// Each part of the filter is optional, and the parts are joined with "and". The search text is
// matched inside the number, the lot codes and the buyer, so the same value is bound three times,
// once for each placeholder. Rows come newest first, by date and then by number.
std::optional<RecordSet> registerRows(const RegisterFilter &filter)
{
    QStringList conditions;
    QVariantList values;
    if (filter.from.isValid()) {
        conditions << QStringLiteral("hgzdate >= ?");
        values << Dates::toText(filter.from);
    }
    if (filter.to.isValid()) {
        conditions << QStringLiteral("hgzdate <= ?");
        values << Dates::toText(filter.to);
    }
    const QString text = filter.text.trimmed();
    if (!text.isEmpty()) {
        conditions << QStringLiteral("(hgzID like ?%1 or hgzlots like ?%1 or hgzbuyer like ?%1)").arg(Module1::LikeEscape);
        values << Module1::likeContains(text) << Module1::likeContains(text) << Module1::likeContains(text);
    }
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral("where ") + conditions.join(QStringLiteral(" and ")) + QLatin1Char(' ');
    return Module1::ExecuteSQL(QStringLiteral("select hgzID, hgzdate, hgzproduct, hgzsl, hgzlots, hgzbuyer, hgzuser, hgzbd, "
                                              "hgzzf, hgzzfuser, hgzzftime, hgzzfyy from hgzb ")
                                   + where + QStringLiteral("order by hgzdate desc, hgzID desc"),
                               values);
}

} // namespace Certificates
