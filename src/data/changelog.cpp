/*
 * Reads the change history for the log window and turns its table codes into readable names. page
 * builds one statement from fixed condition texts with every value bound, and pages newest first
 * by (hTime, hID), handing back a cursor that the next call passes as after. users merges account
 * names from the history table and the account table. kindCaption and recordName label an entry: a
 * known kind by its caption and name column, the few tables without a kind by fixed captions or
 * the entry's record.
 */
#include "data/changelog.h"

#include "data/gateway.h"
#include "data/kinds.h"
#include "data/schema.h"

#include <algorithm>

namespace ChangeLog {

Page page(const Filter &filter, int pageSize, const Cursor &after)
{
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    QStringList conditions{QStringLiteral("hTime >= ?"), QStringLiteral("hTime < ?")};
    // The range runs from midnight of the first day to midnight after the last, so the whole last
    // day counts: to = day D gives hTime < "D+1 00:00:00". The times are compared as text in this
    // format, whose order matches time order.
    QVariantList parameters{QDateTime(filter.from, QTime(0, 0)).toString(timeFormat),
                            QDateTime(filter.to.addDays(1), QTime(0, 0)).toString(timeFormat)};
    if (!after.isNull()) {
        // Matches the order by hTime desc, hID desc: only entries older than the cursor, or equal
        // in time with a smaller ID, so a page neither repeats nor skips an entry sharing the last
        // one's time.
        conditions << QStringLiteral("(hTime < ? or (hTime = ? and hID < ?))");
        parameters << after.time << after.time << after.id;
    }
    if (!filter.table.isEmpty()) {
        conditions << QStringLiteral("hTable = ?");
        parameters << filter.table;
    }
    if (!filter.user.isEmpty()) {
        conditions << QStringLiteral("hUser = ?");
        parameters << filter.user;
    }
    if (!filter.action.isEmpty()) {
        conditions << QStringLiteral("hAction = ?");
        parameters << filter.action;
    }
    // One more than the page shows says whether there is a next page.
    parameters << pageSize + 1;
    // The conditions are the fixed texts above, each with its value bound.
    const QString sql = History::SelectEntries + QStringLiteral("where ") + conditions.join(QStringLiteral(" and "))
        + QStringLiteral(" order by hTime desc, hID desc limit ?");
    Page result;
    result.entries = History::entriesOf(sql, parameters);
    // With pageSize 50 and 51 rows found, the 51st is dropped and the 50th becomes the cursor; 50
    // or fewer rows leave next null.
    if (result.entries.size() > pageSize) {
        result.entries.resize(pageSize);
        const History::Entry &last = result.entries.last();
        result.next = {last.time.toString(timeFormat), last.id};
    }
    return result;
}

QStringList users()
{
    QStringList names;
    for (const QString &sql : {QStringLiteral("select distinct hUser from xgjl"),
                               QStringLiteral("select User_ID from \"User\"")}) {
        const std::optional<RecordSet> rows = Module1::ExecuteSQL(sql);
        // A query that fails skips that source and the other's names are still returned.
        if (!rows)
            continue;
        for (int r = 0; r < rows->RecordCount(); ++r) {
            const QString name = rows->text(r, 0).trimmed();
            // Names are trimmed; empty ones are dropped and a name found in both sources is kept
            // once.
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

const QStringList &actions()
{
    using namespace History::Action;
    static const QStringList all{Add, Modify, Delete, Undelete, Purge, Regroup, Restore, Initialise};
    return all;
}

QString kindCaption(const QString &table)
{
    if (table.isEmpty())
        return {};
    const std::optional<Kind> kind = Kinds::fromCode(table);
    if (kind)
        return Kinds::info(*kind).baseCaption;
    if (table.compare(Schema::SafetyTable, Qt::CaseInsensitive) == 0)
        return QStringLiteral("农药安全设置");
    if (table.compare(Schema::CertificateTable, Qt::CaseInsensitive) == 0)
        return QStringLiteral("承诺达标合格证");
    if (table.compare(Schema::ProducerTable, Qt::CaseInsensitive) == 0)
        return QStringLiteral("生产者信息");
    // Only the account table is matched case-sensitively; the other tables without a kind are
    // matched ignoring case.
    return table == QLatin1String("User") ? QStringLiteral("用户账户") : table;
}

QString recordName(const History::Entry &entry)
{
    const std::optional<Kind> kind = Kinds::fromCode(entry.table);
    // A pesticide's safety setting and an account are known by their names, a certificate by its number,
    // the producer by its name.
    if (!kind)
        return entry.table.compare(Schema::SafetyTable, Qt::CaseInsensitive) == 0 || entry.table == QLatin1String("User")
                || entry.table.compare(Schema::CertificateTable, Qt::CaseInsensitive) == 0
                || entry.table.compare(Schema::ProducerTable, Qt::CaseInsensitive) == 0
            ? entry.record
            : QString();
    const QString &column = Kinds::info(*kind).nameColumn;
    // An entry with no row after (a deletion) is named from the row before.
    const QVariantMap &row = entry.after.isEmpty() ? entry.before : entry.after;
    return row.value(column).toString().trimmed();
}

} // namespace ChangeLog
