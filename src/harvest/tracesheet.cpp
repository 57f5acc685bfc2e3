/*
 * Builds a lot's trace sheet from the database. It covers the lot row, its plot, the season's
 * fertilizing, spraying and other work up to the harvest day, the labour entries naming its code,
 * and the certificates that took its weight with the balance left over. sheetOf reads the lot,
 * then each section helper runs its own query through Module1::ExecuteSQL. A failed query anywhere
 * makes the whole sheet nullopt, while an empty result gives a section with its empty text or
 * note. searchKey and find serve the search window: they reduce typed or scanned text to one key
 * and try it as a certificate number first, then as a lot code.
 */
#include "harvest/tracesheet.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/lots.h"
#include "data/numbers.h"
#include "data/spraysafety.h"

#include <QRegularExpression>
#include <algorithm>

namespace Trace {
namespace {

const QString Kilograms = QStringLiteral(" 公斤");

// A lot's weight to the gram, as the certificates have it.
QString kg(double value)
{
    return Lots::weightText(value) + Kilograms;
}

// A stored date as the program writes dates; a text that names no date as it was typed.
QString dateText(const QString &stored)
{
    const QDate date = Dates::parse(stored);
    // A stored text that parses to no date is shown trimmed, as it was typed.
    return date.isValid() ? Dates::toText(date) : stored.trimmed();
}

QString yearStart(int year)
{
    // The year is padded to four digits, so a harvest in 2024 bounds the query to ["2024-01-01",
    // "2025-01-01") as text. An unpadded "2024-6-5" still falls inside that text range.
    return QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'));
}

// The records of one plot in the season: the rows of a query whose last two parameters bound the dates to
// the season's year (one range of the plot's (ID, date) index), kept from the first of January up to the
// harvest day once each date is read (a date typed "2024-6-5" sorts inside its year, not between its days),
// by date. The rows begin with the date.
struct Dated {
    // The date once parsed, and the row index into the record set it came from.
    QDate date;
    int row;
};
std::optional<std::pair<RecordSet, QList<Dated>>> seasonRows(const QString &sql, const QString &plotId,
                                                             const QDate &harvest)
{
    std::optional<RecordSet> rows =
        Module1::ExecuteSQL(sql, {plotId, yearStart(harvest.year()), yearStart(harvest.year() + 1)});
    if (!rows)
        return std::nullopt;
    QList<Dated> kept;
    for (int r = 0; r < rows->RecordCount(); ++r) {
        const QDate date = Dates::parse(rows->text(r, 0));
        // Rows whose text parses to no date, or that fall after the harvest, are dropped here
        // rather than by the query.
        if (date.isValid() && date.year() == harvest.year() && date <= harvest)
            kept.append({date, r});
    }
    // The sort is stable, so records on the same day keep the query's ID order.
    std::stable_sort(kept.begin(), kept.end(), [](const Dated &a, const Dated &b) { return a.date < b.date; });
    // The record set travels with the kept indices, because each index points into it.
    return std::make_pair(std::move(*rows), kept);
}

struct Lot {
    QString id, plotId, plotName, variety, code, dateText, grade, pickers, reason, memo;
    // The area and tree count are those the lot copied from its plot when it was recorded.
    double area = 0, trees = 0, weight = 0;
    QDate date;
};

Section lotSection(const Lot &lot)
{
    Section s;
    s.id = QStringLiteral("lot");
    s.title = QStringLiteral("采收批次");
    // The season field runs from 1 January of the harvest year to the harvest day, and is empty
    // when the harvest date does not parse.
    s.fields = {{QStringLiteral("批次编号"), lot.code},
                {QStringLiteral("园地名称"), lot.plotName},
                {QStringLiteral("采收品种"), lot.variety},
                {QStringLiteral("采收日期"), dateText(lot.dateText)},
                {QStringLiteral("生产季"), lot.date.isValid() ? QStringLiteral("%1 至 %2")
                                                                  .arg(Dates::toText(QDate(lot.date.year(), 1, 1)),
                                                                       Dates::toText(lot.date))
                                                            : QString()},
                {QStringLiteral("采收数量"), kg(lot.weight)},
                {QStringLiteral("等级"), lot.grade},
                {QStringLiteral("采摘人员"), lot.pickers},
                {QStringLiteral("备注"), lot.memo}};
    return s;
}

std::optional<Section> plotSection(const Lot &lot)
{
    // The columns are read back by position, 0 to 6, in the order selected here.
    const std::optional<RecordSet> plot = Module1::ExecuteSQL(
        QStringLiteral("select ydName, ydmz, ydtr, ydpz, ydsl, yddate, ydmemo from ydb where ydID=?"), {lot.plotId});
    if (!plot)
        return std::nullopt;
    Section s;
    s.id = QStringLiteral("plot");
    s.title = QStringLiteral("园地信息");
    // With no plot row, the section falls back on the lot's copied name, area and tree count, plus
    // a note.
    if (plot->RecordCount() == 0) {
        // The plot was deleted or changed its ID since: what the lot copied of it is all there is.
        s.fields = {{QStringLiteral("园地名称"), lot.plotName},
                    {QStringLiteral("面积"), Numbers::toText(lot.area) + QStringLiteral(" 亩")},
                    {QStringLiteral("棵数"), Numbers::toText(lot.trees)}};
        s.notes << QStringLiteral("这个批次所属的园地记录已不存在（已删除或修改后换了编号），以上为采收时记下的园地信息。");
        return s;
    }
    s.fields = {{QStringLiteral("园地名称"), plot->text(0, 0)},
                {QStringLiteral("面积"), Numbers::toText(plot->number(0, 1)) + QStringLiteral(" 亩")},
                {QStringLiteral("土壤类型"), plot->text(0, 2)},
                {QStringLiteral("种植品种"), plot->text(0, 3)},
                {QStringLiteral("棵数"), Numbers::toText(plot->number(0, 4))},
                {QStringLiteral("种植日期"), dateText(plot->text(0, 5))},
                {QStringLiteral("备注"), plot->text(0, 6)}};
    return s;
}

std::optional<Section> fertilizingSection(const Lot &lot)
{
    const auto found = seasonRows(
        QStringLiteral("select sfdate, sfflName, sfsl, sfmemo from sfb where sfydid=? and sfdate >= ? and sfdate < ? "
                       "order by sfID"),
        lot.plotId, lot.date);
    if (!found)
        return std::nullopt;
    const auto &[rows, kept] = *found;
    Section s;
    s.id = QStringLiteral("fertilizing");
    s.title = QStringLiteral("施肥记录");
    s.columns = {QStringLiteral("施肥日期"), QStringLiteral("肥料名称"), QStringLiteral("施肥数量(公斤)"),
                 QStringLiteral("备注")};
    // The date column is written from the parsed date, so "2024-6-5" appears in the program's own
    // format.
    for (const Dated &d : kept)
        s.rows.append({{Dates::toText(d.date), rows.text(d.row, 1), Numbers::toText(rows.number(d.row, 2)),
                        rows.text(d.row, 3)}});
    s.emptyText = QStringLiteral("本季采收前没有施肥记录。");
    return s;
}

QString intervalText(const SpraySafety::Spraying &s)
{
    // With no interval set the cell reads 未设定; an interval of 7 reads "7天".
    return s.intervalDays ? QStringLiteral("%1天").arg(*s.intervalDays) : QStringLiteral("未设定");
}

// A spraying whose first safe day had not come by the harvest.
bool unsafeAt(const SpraySafety::Spraying &s, const QDate &harvest)
{
    // A spraying with no first safe day is never counted as inside its interval. If the first safe
    // day is 2024-06-08, a harvest on 06-07 counts and one on 06-08 does not.
    return s.firstSafe.isValid() && harvest < s.firstSafe;
}

Section sprayingSection(const QList<SpraySafety::Spraying> &sprayings, const QDate &harvest)
{
    Section s;
    s.id = QStringLiteral("spraying");
    s.title = QStringLiteral("用药记录");
    s.columns = {QStringLiteral("用药日期"), QStringLiteral("农药名称"), QStringLiteral("用药数量(ml/g)"),
                 QStringLiteral("安全间隔期"), QStringLiteral("安全采收日期"), QStringLiteral("采收时")};
    for (const SpraySafety::Spraying &p : sprayings) {
        const bool unsafe = unsafeAt(p, harvest);
        // The last cell is empty when no interval is set. The row's second member is the warning
        // flag, which the renderer shows bold in red.
        s.rows.append({{Dates::toText(p.date), p.pesticide, Numbers::toText(p.sprayed), intervalText(p),
                        p.firstSafe.isValid() ? Dates::toText(p.firstSafe) : QStringLiteral("未设定安全间隔期"),
                        !p.firstSafe.isValid() ? QString()
                        : unsafe               ? QStringLiteral("间隔期内")
                                               : QStringLiteral("已过间隔期")},
                       unsafe});
    }
    s.emptyText = QStringLiteral("本季采收前没有用药记录。");
    return s;
}

// Set apart at the top: the reason typed for a harvest inside a safety interval, and the sprayings whose
// interval the harvest day falls in by the intervals set now.
std::optional<Section> warningSection(const Lot &lot, const QList<SpraySafety::Spraying> &sprayings)
{
    // sprayings is empty when the season could not be read, and then only a typed reason can raise
    // this section.
    QStringList unsafe;
    for (const SpraySafety::Spraying &s : sprayings)
        if (unsafeAt(s, lot.date))
            unsafe << QStringLiteral("%1（%2喷药，安全间隔期%3，%4起方可采收）")
                          .arg(s.pesticide, Dates::toText(s.date), intervalText(s), Dates::toText(s.firstSafe));
    // With no reason and no spraying still inside its interval, the sheet gets no warning section.
    if (lot.reason.trimmed().isEmpty() && unsafe.isEmpty())
        return std::nullopt;
    Section s;
    s.id = QStringLiteral("warning");
    s.title = QStringLiteral("安全间隔期内采收");
    s.prominent = true;
    // A typed reason becomes a field. Without one, a note says none was recorded, since the
    // interval was set or changed after the harvest.
    if (!lot.reason.trimmed().isEmpty())
        s.fields = {{QStringLiteral("采收时记录的原因"), lot.reason.trimmed()}};
    else
        s.notes << QStringLiteral("采收时没有记录原因（采收后才设定或改动了安全间隔期）。");
    // One heading note is followed by one line per spraying still inside its interval.
    if (!unsafe.isEmpty())
        s.notes << QStringLiteral("采收日仍在以下喷药的安全间隔期内：") << unsafe;
    return s;
}

std::optional<Section> otherWorkSection(const Lot &lot)
{
    const auto found = seasonRows(
        QStringLiteral("select qtstartdate, qtenddate, qtname, qtny, qtts, qtmemo from qtb "
                       "where qtydid=? and qtstartdate >= ? and qtstartdate < ? order by qtid"),
        lot.plotId, lot.date);
    if (!found)
        return std::nullopt;
    const auto &[rows, kept] = *found;
    Section s;
    s.id = QStringLiteral("otherWork");
    s.title = QStringLiteral("其他工作");
    s.columns = {QStringLiteral("开始日期"), QStringLiteral("结束日期"), QStringLiteral("工作名称"),
                 QStringLiteral("工作内容"), QStringLiteral("天数"), QStringLiteral("备注")};
    // Column 0 is the start date as parsed, and the end date goes through dateText.
    for (const Dated &d : kept)
        s.rows.append({{Dates::toText(d.date), dateText(rows.text(d.row, 1)), rows.text(d.row, 2), rows.text(d.row, 3),
                        Numbers::toText(rows.number(d.row, 4)), rows.text(d.row, 5)}});
    s.emptyText = QStringLiteral("本季采收前没有其他工作记录。");
    return s;
}

// Who picked the lot: the labour entries that name its code, with the pieces in each worker's unit and the
// days. Pieces of different units are totalled apart.
std::optional<Section> pickersSection(const Lot &lot)
{
    Section s;
    s.id = QStringLiteral("pickers");
    s.title = QStringLiteral("采摘用工");
    s.columns = {QStringLiteral("采摘人员"), QStringLiteral("采摘日期"), QStringLiteral("计件数量"),
                 QStringLiteral("天数")};
    s.emptyText = QStringLiteral("用工记录中没有记到这个批次的采摘。");
    // With no code, no labour entry can be matched: the section is returned with its empty text
    // and no query runs.
    if (lot.code.trimmed().isEmpty())
        return s;
    const std::optional<RecordSet> rows = Module1::ExecuteSQL(
        QStringLiteral("select y.ygdate, y.yggrName, y.ygjs, y.ygts, g.grjjdw from ygb y "
                       "left join grb g on g.grID=y.yggrid where y.ygcode=? order by y.yggrName, y.ygID"),
        {lot.code.trimmed()});
    if (!rows)
        return std::nullopt;
    // By date once each is read (a date typed "2026-9-14" sorts after "2026-09-15" as text), then by name;
    // a text that names no date last.
    QList<Dated> order;
    // Each row is paired with its parsed date, so the sort below works on dates rather than on
    // text.
    for (int r = 0; r < rows->RecordCount(); ++r)
        order.append({Dates::parse(rows->text(r, 0)), r});
    // Valid dates sort before invalid ones. Two invalid dates compare equal, so with the stable
    // sort they keep the query's name-then-ID order, as do rows of the same date.
    std::stable_sort(order.begin(), order.end(), [](const Dated &a, const Dated &b) {
        return a.date.isValid() != b.date.isValid() ? a.date.isValid() : a.date < b.date;
    });
    const auto withUnit = [](double value, const QString &unit) {
        return unit.isEmpty() ? Numbers::toText(value) : Numbers::toText(value) + QLatin1Char(' ') + unit;
    };
    // Pieces are summed per unit. For example, 30 筐, 20 筐 and 5 with no unit give "50 筐，5".
    QList<std::pair<QString, double>> totals; // unit → pieces, in the order the units first appear
    for (const Dated &d : order) {
        const int r = d.row;
        const double pieces = rows->number(r, 2);
        const double days = rows->number(r, 3);
        const QString unit = rows->text(r, 4).trimmed();
        // A zero count adds nothing to the totals and leaves its cell empty; days are shown the
        // same way.
        if (pieces != 0) {
            auto total = std::find_if(totals.begin(), totals.end(), [&unit](const auto &t) { return t.first == unit; });
            if (total == totals.end())
                totals.append({unit, pieces});
            else
                total->second += pieces;
        }
        s.rows.append({{rows->text(r, 1), dateText(rows->text(r, 0)), pieces != 0 ? withUnit(pieces, unit) : QString(),
                        days != 0 ? Numbers::toText(days) : QString()}});
    }
    // The total note appears only when there are rows, and reads "0" when every count was zero.
    if (!s.rows.isEmpty()) {
        QStringList parts;
        for (const auto &[unit, pieces] : totals)
            parts << withUnit(pieces, unit);
        s.notes << QStringLiteral("合计计件：%1")
                       .arg(parts.isEmpty() ? QStringLiteral("0") : parts.join(QStringLiteral("，")));
    }
    return s;
}

// The certificates issued for the lot and the weight each took; the balance follows from them.
std::optional<std::pair<Section, Section>> certificateSections(const Lot &lot)
{
    // The certificate header is left-joined, so a line may have no date or buyer, and a missing
    // void flag counts as not voided.
    const std::optional<RecordSet> lines = Module1::ExecuteSQL(
        QStringLiteral("select c.hchgzid, h.hgzdate, c.hcsl, h.hgzbuyer, coalesce(h.hgzzf, 0), h.hgzzfyy "
                       "from hgzcs c left join hgzb h on h.hgzID=c.hchgzid "
                       "where c.hccsid=? order by h.hgzdate, c.hchgzid, c.hcID"),
        {lot.id});
    if (!lines)
        return std::nullopt;
    Section certificates;
    certificates.id = QStringLiteral("certificates");
    certificates.title = QStringLiteral("承诺达标合格证");
    certificates.columns = {QStringLiteral("合格证编号"), QStringLiteral("开具日期"), QStringLiteral("本批次数量(公斤)"),
                            QStringLiteral("购买方")};
    certificates.emptyText = QStringLiteral("这个批次还没有开具合格证。");
    // The sum is kept in whole grams, so that adding many certificate weights gives no
    // floating-point drift.
    qint64 certified = 0; // grams, of the certificates not withdrawn
    for (int r = 0; r < lines->RecordCount(); ++r) {
        // A voided certificate is still listed with its mark and reason, but its weight is not
        // counted.
        const bool voided = lines->number(r, 4) != 0;
        if (!voided)
            certified += Lots::grams(lines->number(r, 2));
        const QString number = lines->text(r, 0).trimmed();
        certificates.rows.append({{voided ? number + QStringLiteral("（已作废）") : number, dateText(lines->text(r, 1)),
                                   Lots::weightText(lines->number(r, 2)), lines->text(r, 3)}});
        if (voided)
            certificates.notes << QStringLiteral("合格证%1已作废（%2），不计入已开数量。").arg(number, lines->text(r, 5).trimmed());
    }
    Section balance;
    balance.id = QStringLiteral("balance");
    balance.title = QStringLiteral("数量核对");
    // For example, a 100.5 kg lot with live certificates of 60 and 40.5 kg gives 100500 − 100500 =
    // 0 grams left.
    const qint64 left = Lots::grams(lot.weight) - certified;
    balance.fields = {{QStringLiteral("采收数量"), kg(lot.weight)},
                      {QStringLiteral("已开合格证"), kg(double(certified) / 1000)},
                      {QStringLiteral("剩余数量"), kg(double(left) / 1000)}};
    // A negative balance turns the balance section into the red box with its note.
    if (left < 0) {
        balance.prominent = true;
        balance.notes << QStringLiteral("合格证所开数量超过了采收数量！");
    }
    return std::make_pair(certificates, balance);
}

} // namespace

// Returns the first section with the given id, or null when there is none.
const Section *Sheet::section(const QString &id) const
{
    for (const Section &s : sections)
        if (s.id == id)
            return &s;
    return nullptr;
}

std::optional<Sheet> sheetOf(const QString &lotId)
{
    const std::optional<RecordSet> found = Module1::ExecuteSQL(
        QStringLiteral("select csID, csydid, csydName, csydmz, cspz, csydsl, cscode, csdate, cssl, csdj, csry, csreason, "
                       "csmemo from csb where csID=?"),
        {lotId});
    if (!found)
        return std::nullopt;
    Sheet sheet;
    sheet.lotId = lotId;
    sheet.title = QStringLiteral("果品追溯单");
    // With no lot row, the sheet has its id and title but no sections and an empty lot code.
    if (found->RecordCount() == 0)
        return sheet;
    const RecordSet &f = *found;
    Lot lot;
    lot.id = f.text(0, 0);
    lot.plotId = f.text(0, 1);
    lot.plotName = f.text(0, 2);
    lot.area = f.number(0, 3);
    lot.variety = f.text(0, 4);
    lot.trees = f.number(0, 5);
    lot.code = f.text(0, 6);
    lot.dateText = f.text(0, 7);
    // lot.date decides whether the season can be read, and the day it ends.
    lot.date = Dates::parse(lot.dateText);
    lot.weight = f.number(0, 8);
    lot.grade = f.text(0, 9);
    lot.pickers = f.text(0, 10);
    lot.reason = f.text(0, 11);
    lot.memo = f.text(0, 12);
    sheet.lotCode = lot.code;
    sheet.sections << lotSection(lot);

    QList<Section> season;
    QList<SpraySafety::Spraying> sprayings;
    // Work records without a plot ID are no plot's: a lot without one has no season to list.
    if (lot.date.isValid() && !lot.plotId.trimmed().isEmpty()) {
        // All three season queries run first, and any failure fails the whole sheet. Sprayings are
        // read from 1 January to the harvest day.
        const std::optional<Section> fertilizing = fertilizingSection(lot);
        const auto sprayed = SpraySafety::sprayingsOnPlot(lot.plotId, QDate(lot.date.year(), 1, 1), lot.date);
        const std::optional<Section> otherWork = otherWorkSection(lot);
        if (!fertilizing || !sprayed || !otherWork)
            return std::nullopt;
        sprayings = *sprayed;
        season << *fertilizing << sprayingSection(sprayings, lot.date) << *otherWork;
        // Each season title gains the year, for example 施肥记录（2024年，采收前）.
        for (Section &s : season)
            s.title += QStringLiteral("（%1年，采收前）").arg(lot.date.year());
    } else {
        Section unknown;
        unknown.id = QStringLiteral("season");
        unknown.title = QStringLiteral("生产季");
        unknown.notes << (lot.date.isValid()
                              ? QStringLiteral("这个批次没有记下园地编号，无法找出所属园地的农事记录。")
                              : QStringLiteral("采收日期“%1”不是日期，无法确定生产季的农事记录。").arg(lot.dateText));
        season << unknown;
    }
    // The warning comes right after the lot section. The full order is lot, warning, plot, season
    // sections, pickers, certificates, balance.
    if (const std::optional<Section> warning = warningSection(lot, sprayings))
        sheet.sections << *warning;
    const std::optional<Section> plot = plotSection(lot);
    const std::optional<Section> pickers = pickersSection(lot);
    const auto certificates = certificateSections(lot);
    if (!plot || !pickers || !certificates)
        return std::nullopt;
    sheet.sections << *plot << season << *pickers << certificates->first << certificates->second;
    return sheet;
}

QString searchKey(const QString &typed)
{
    // A "合格证编号" line wins, with or without a colon: "合格证编号：X1" gives "X1".
    static const QRegularExpression numberLine(QStringLiteral("合格证编号\\s*[:：]?\\s*(\\S+)"));
    const QRegularExpressionMatch match = numberLine.match(typed);
    if (match.hasMatch())
        return match.captured(1).trimmed();
    // Otherwise the first non-blank line, trimmed, is the key.
    for (const QString &line : typed.split(QRegularExpression(QStringLiteral("[\\r\\n]+"))))
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return {};
}

std::optional<Found> find(const QString &typed)
{
    Found found;
    const QString key = searchKey(typed);
    // Empty text gives an empty Found rather than nullopt, so it is not reported as a failed
    // query.
    if (key.isEmpty())
        return found;
    const std::optional<RecordSet> certificate =
        Module1::ExecuteSQL(QStringLiteral("select hgzID, coalesce(hgzzf, 0) from hgzb where hgzID=?"), {key});
    if (!certificate)
        return std::nullopt;
    // A key that is both a certificate number and a lot code resolves as the certificate.
    if (certificate->RecordCount() > 0) {
        found.certificate = certificate->text(0, 0);
        found.voided = certificate->number(0, 1) != 0;
        // When a lot row is gone, its code falls back on the one the certificate line copied, and
        // the null csID marks it as no longer existing.
        const std::optional<RecordSet> lots = Module1::ExecuteSQL(
            QStringLiteral("select c.hccsid, coalesce(l.cscode, c.hccode), c.hcsl, l.csID from hgzcs c "
                           "left join csb l on l.csID=c.hccsid where c.hchgzid=? order by c.hccode, c.hcID"),
            {found.certificate});
        if (!lots)
            return std::nullopt;
        for (int r = 0; r < lots->RecordCount(); ++r)
            found.lots.append({lots->text(r, 0), lots->text(r, 1), lots->number(r, 2), !lots->value(r, 3).isNull()});
        return found;
    }
    const std::optional<RecordSet> lot =
        Module1::ExecuteSQL(QStringLiteral("select csID, cscode, cssl from csb where cscode=?"), {key});
    if (!lot)
        return std::nullopt;
    // A lot code may match several lots, and each one is listed.
    for (int r = 0; r < lot->RecordCount(); ++r)
        found.lots.append({lot->text(r, 0), lot->text(r, 1), lot->number(r, 2)});
    return found;
}

} // namespace Trace
