#include "data/batches.h"

#include "data/gateway.h"
#include "data/schema.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace Batches {
namespace {

QString marks(int count)
{
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

} // namespace

std::optional<QList<QVariantList>> rowsWhereIn(const QString &sqlWithMarks, const QStringList &values,
                                               const QVariantList &leading)
{
    QList<QVariantList> rows;
    for (qsizetype at = 0; at < values.size(); at += IdsPerStatement) {
        const QStringList chunk = values.mid(at, IdsPerStatement);
        QVariantList parameters = leading;
        for (const QString &value : chunk)
            parameters << value;
        const auto found = Module1::ExecuteSQL(sqlWithMarks.arg(marks(int(chunk.size()))), parameters);
        if (!found)
            return std::nullopt;
        for (int r = 0; r < found->RecordCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < found->columnCount(); ++c)
                row << found->value(r, c);
            rows << row;
        }
    }
    return rows;
}

bool deleteWhereIn(const QString &table, const QString &column, const QStringList &values)
{
    const QString statement = QStringLiteral("delete from ") + Schema::table(table).name + QStringLiteral(" where ")
                              + Schema::column(table, column).name + QStringLiteral(" in (%1)");
    for (qsizetype at = 0; at < values.size(); at += IdsPerStatement) {
        const QStringList chunk = values.mid(at, IdsPerStatement);
        if (!Module1::ExecuteCommand(statement.arg(marks(int(chunk.size()))), QVariantList(chunk.cbegin(), chunk.cend())))
            return false;
    }
    return true;
}

bool insertRows(const QString &table, const QList<QVariantList> &rows, bool skipTaken, qsizetype *inserted)
{
    const QStringList columns = Schema::columnNames(Schema::table(table).name);
    const QString rowMarks = QLatin1Char('(') + marks(int(columns.size())) + QLatin1Char(')');
    const QString insert = QStringLiteral("insert into ") + Schema::table(table).name + QStringLiteral(" (")
                           + columns.join(QLatin1Char(',')) + QStringLiteral(") values ");
    for (qsizetype first = 0; first < rows.size(); first += RowsPerStatement) {
        const qsizetype count = std::min<qsizetype>(RowsPerStatement, rows.size() - first);
        QVariantList values;
        for (qsizetype r = first; r < first + count; ++r)
            values << rows[r];
        int taken = 0;
        if (!Module1::ExecuteCommand(insert + QStringList(int(count), rowMarks).join(QLatin1Char(','))
                                         + (skipTaken ? QStringLiteral(" on conflict do nothing") : QString()),
                                     values, &taken))
            return false;
        if (inserted)
            *inserted += taken;
    }
    return true;
}

std::optional<QStringList> newIds(const QString &table, const QString &idColumn, int count, const QDateTime &now)
{
    constexpr int PerSecond = 60;
    const QString format = QStringLiteral("yyyyMMddHHmmss");
    QStringList ids;
    QDateTime second = now;
    while (ids.size() < count) {
        const int seconds = (count - int(ids.size()) + PerSecond - 1) / PerSecond + 1;
        const QDateTime earliest = second.addSecs(-(seconds - 1));
        const QString id = Schema::column(table, idColumn).name; // the schema's own names only
        const auto taken = Module1::ExecuteSQL(QStringLiteral("select ") + id + QStringLiteral(" from ")
                                                   + Schema::table(table).name + QStringLiteral(" where ") + id
                                                   + QStringLiteral(">=? and ") + id + QStringLiteral("<=?"),
                                               {earliest.toString(format) + QStringLiteral("00"),
                                                second.toString(format) + QStringLiteral("99")});
        if (!taken)
            return std::nullopt;
        QSet<QString> used;
        for (int r = 0; r < taken->RecordCount(); ++r)
            used.insert(taken->text(r, 0));
        for (int s = 0; s < seconds && ids.size() < count; ++s) {
            const QString stem = second.addSecs(-s).toString(format);
            int given = 0;
            for (int n = 10; n <= 99 && given < PerSecond && ids.size() < count; ++n) {
                const QString id = stem + QString::number(n);
                if (!used.contains(id)) {
                    ids << id;
                    ++given;
                }
            }
        }
        second = earliest.addSecs(-1);
    }
    return ids;
}

} // namespace Batches
