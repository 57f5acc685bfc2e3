#include "data/lots.h"

#include "data/gateway.h"
#include "data/history.h"
#include "data/schema.h"
#include "data/numbers.h"

#include <QRegularExpression>

namespace Lots {

QString codeStem(const QString &plotName, const QDate &date)
{
    QString plot = plotName;
    plot.remove(QRegularExpression(QStringLiteral("[\\s\\-]")));
    return plot + QLatin1Char('-') + date.toString(QStringLiteral("yyyyMMdd"));
}

std::optional<QString> nextCode(const QString &plotName, const QDate &date)
{
    const QString stem = codeStem(plotName, date) + QLatin1Char('-');
    const std::optional<RecordSet> codes = Module1::ExecuteSQL(
        QStringLiteral("select cscode from csb where cscode like ?") + Module1::LikeEscape,
        {Module1::likeBeginsWith(stem)});
    if (!codes)
        return std::nullopt;
    // A deleted lot can come back out of the recycle bin with its code: codes in the history count too.
    const std::optional<RecordSet> deleted = Module1::ExecuteSQL(
        QStringLiteral("select hBefore from xgjl where hTable=? and hAction=? and hBefore like ?") + Module1::LikeEscape,
        {Schema::HarvestTable, History::Action::Delete, Module1::likeContains(stem)});
    if (!deleted)
        return std::nullopt;
    int highest = 0;
    const auto count = [&highest, &stem](const QString &code) {
        if (!code.startsWith(stem, Qt::CaseInsensitive))
            return;
        bool ok = false;
        const int sequence = code.mid(stem.size()).toInt(&ok);
        if (ok)
            highest = qMax(highest, sequence);
    };
    for (int r = 0; r < codes->RecordCount(); ++r)
        count(codes->text(r, 0));
    for (int r = 0; r < deleted->RecordCount(); ++r)
        count(History::fromJson(deleted->text(r, 0)).value(QStringLiteral("cscode")).toString());
    return stem + QStringLiteral("%1").arg(highest + 1, 2, 10, QLatin1Char('0'));
}

bool hasCodeForm(const QString &code, const QString &plotName, const QDate &date)
{
    const QString stem = codeStem(plotName, date) + QLatin1Char('-');
    if (!date.isValid() || !code.startsWith(stem, Qt::CaseInsensitive))
        return false;
    static const QRegularExpression sequence(QStringLiteral("^\\d{2,}$"));
    return sequence.match(code.mid(stem.size())).hasMatch();
}

qint64 grams(double kilograms)
{
    return qRound64(kilograms * 1000);
}

QString weightText(double kilograms)
{
    return Numbers::toText(double(grams(kilograms)) / 1000);
}

bool finerThanGrams(const QString &typed)
{
    return Numbers::hasMoreDecimals(typed, KilogramDecimals);
}

std::optional<double> certified(const QString &lotId)
{
    // A withdrawn certificate gave its weight back.
    const std::optional<RecordSet> sum = Module1::ExecuteSQL(
        QStringLiteral("select sum(c.hcsl) from hgzcs c left join hgzb h on h.hgzID=c.hchgzid "
                       "where c.hccsid=? and coalesce(h.hgzzf, 0)=0"),
        {lotId});
    if (!sum)
        return std::nullopt;
    return sum->RecordCount() > 0 ? sum->number(0, 0) : 0.0;
}

QString tooLightMessage(double certifiedWeight)
{
    return QStringLiteral("这个批次已开具合格证 %1 公斤，采收数量不能少于此数。").arg(weightText(certifiedWeight));
}

QString certifiedDeleteMessage(double certifiedWeight)
{
    return QStringLiteral("这个批次已开具合格证 %1 公斤，不能删除。").arg(weightText(certifiedWeight));
}

} // namespace Lots
