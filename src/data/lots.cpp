#include "data/lots.h"

#include "data/gateway.h"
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
    int highest = 0;
    for (int r = 0; r < codes->RecordCount(); ++r) {
        bool ok = false;
        const int sequence = codes->text(r, 0).mid(stem.size()).toInt(&ok);
        if (ok)
            highest = qMax(highest, sequence);
    }
    return stem + QStringLiteral("%1").arg(highest + 1, 2, 10, QLatin1Char('0'));
}

std::optional<double> certified(const QString &lotId)
{
    const std::optional<RecordSet> sum =
        Module1::ExecuteSQL(QStringLiteral("select sum(hcsl) from hgzcs where hccsid=?"), {lotId});
    if (!sum)
        return std::nullopt;
    return sum->RecordCount() > 0 ? sum->number(0, 0) : 0.0;
}

QString tooLightMessage(double certifiedWeight)
{
    return QStringLiteral("这个批次已开具合格证 %1 公斤，采收数量不能少于此数。").arg(Numbers::toText(certifiedWeight));
}

QString certifiedDeleteMessage(double certifiedWeight)
{
    return QStringLiteral("这个批次已开具合格证 %1 公斤，不能删除。").arg(Numbers::toText(certifiedWeight));
}

} // namespace Lots
