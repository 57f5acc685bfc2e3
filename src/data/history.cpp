#include "data/history.h"

#include "data/clock.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "data/schema.h"
#include "data/servernotices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>

namespace History {
namespace {

// IDs that sort as the entries were made: the time to the millisecond, then a counter of this process and a
// random part, so that two computers writing in the same millisecond still differ.
QString newEntryId(const QDateTime &now)
{
    static quint32 counter = 0;
    counter = (counter + 1) % 1000;
    return now.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral("%1%2")
        .arg(counter, 3, 10, QLatin1Char('0'))
        .arg(QRandomGenerator::global()->bounded(100000), 5, 10, QLatin1Char('0'));
}

} // namespace

QStringList Entry::changedColumns() const
{
    QStringList changed;
    const QStringList columns = before.isEmpty() ? after.keys() : before.keys();
    for (const QString &column : columns)
        if (before.value(column) != after.value(column))
            changed << column;
    return changed;
}

std::optional<QVariantMap> rowOf(Kind kind, const QString &id)
{
    const Kinds::KindInfo &info = Kinds::info(kind);
    const std::optional<RecordSet> found = Module1::ExecuteSQL(info.selectById, {id});
    if (!found)
        return std::nullopt;
    QVariantMap row;
    if (found->RecordCount() == 0)
        return row;
    for (int c = 0; c < info.columns.size(); ++c)
        row.insert(info.columns[c], found->value(0, c));
    return row;
}

std::optional<QVariantMap> rowWhere(const QString &table, const QString &keyColumn, const QVariant &key)
{
    // Identifiers from the schema only: the table and the key column are checked against it.
    const QStringList columns = Schema::columnNames(Schema::table(table).name);
    const QString keyName = Schema::column(table, keyColumn).name;
    const std::optional<RecordSet> found =
        Module1::ExecuteSQL(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ")
                                + Schema::table(table).name + QStringLiteral(" where ") + keyName + QStringLiteral("=?"),
                            {key});
    if (!found)
        return std::nullopt;
    QVariantMap row;
    for (int c = 0; found->RecordCount() > 0 && c < columns.size(); ++c)
        row.insert(columns[c], found->value(0, c));
    return row;
}

QVariantList valuesOf(Kind kind, const QVariantMap &row)
{
    // Values read back from JSON come as its types: numbers are put back as the table's REAL, nulls as null.
    const Kinds::KindInfo &info = Kinds::info(kind);
    const QList<Schema::Column> &columns = Schema::table(info.table).columns;
    QVariantList values;
    for (int c = 0; c < info.columns.size(); ++c) {
        const QVariant value = row.value(info.columns[c]);
        if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr)
            values << QVariant();
        else if (columns[c].type == Schema::ColumnType::Number)
            values << value.toDouble();
        else
            values << value.toString();
    }
    return values;
}

QVariantMap rowFrom(Kind kind, const QVariantList &values)
{
    QVariantMap row;
    const QStringList &columns = Kinds::info(kind).columns;
    for (int c = 0; c < columns.size() && c < values.size(); ++c)
        row.insert(columns[c], values[c]);
    return row;
}

QString toJson(const QVariantMap &row)
{
    if (row.isEmpty())
        return {};
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(row)).toJson(QJsonDocument::Compact));
}

QVariantMap fromJson(const QString &text)
{
    if (text.isEmpty())
        return {};
    QVariantMap row = QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
    for (QVariant &value : row)
        if (value.typeId() == QMetaType::Nullptr)
            value = QVariant();
    return row;
}

bool record(Entry entry)
{
    const QDateTime now = Clock::now();
    entry.time = now;
    entry.id = newEntryId(now);
    QString sql = QStringLiteral("insert into xgjl (hID, hTime, hUser, hAction, hTable, hRecord, hWindow, hBefore, "
                                 "hAfter, hNote) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    QVariantList values{entry.id, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), entry.user, entry.action,
                        entry.table, entry.record, entry.window, toJson(entry.before), toJson(entry.after), entry.note};
    // On a server the other computers' notice of a record's change rides on its entry: no request of its
    // own, and it reaches them with the commit.
    const std::optional<Kind> kind = entry.table.isEmpty() ? std::nullopt : Kinds::fromCode(entry.table);
    if (kind && ServerNotices::announceWithTransaction(*kind)) {
        sql += QStringLiteral(" returning pg_notify(?, ?)");
        values << ServerNotices::Channel << kindCode(*kind);
    }
    return Module1::ExecuteCommand(sql, values);
}

bool recordAll(QList<Entry> entries)
{
    constexpr int PerStatement = 100;
    const QString insert = QStringLiteral(
        "insert into xgjl (hID, hTime, hUser, hAction, hTable, hRecord, hWindow, hBefore, hAfter, hNote) values ");
    const QString marks = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QDateTime now = Clock::now();
    const QString time = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (qsizetype first = 0; first < entries.size(); first += PerStatement) {
        const qsizetype count = std::min<qsizetype>(PerStatement, entries.size() - first);
        QVariantList values;
        values.reserve(count * 10);
        for (qsizetype i = first; i < first + count; ++i) {
            Entry &entry = entries[i];
            entry.time = now;
            entry.id = newEntryId(now);
            values << entry.id << time << entry.user << entry.action << entry.table << entry.record << entry.window
                   << toJson(entry.before) << toJson(entry.after) << entry.note;
        }
        if (!Module1::ExecuteCommand(insert + QStringList(int(count), marks).join(QStringLiteral(", ")), values))
            return false;
    }
    return true;
}

QList<Entry> entriesOf(const QString &sql, const QVariantList &parameters)
{
    QList<Entry> entries;
    const std::optional<RecordSet> rows = Module1::ExecuteSQL(sql, parameters);
    if (!rows)
        return entries;
    for (int r = 0; r < rows->RecordCount(); ++r) {
        Entry e;
        e.id = rows->text(r, 0);
        e.time = QDateTime::fromString(rows->text(r, 1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e.user = rows->text(r, 2);
        e.action = rows->text(r, 3);
        e.table = rows->text(r, 4);
        e.record = rows->text(r, 5);
        e.window = rows->text(r, 6);
        e.before = fromJson(rows->text(r, 7));
        e.after = fromJson(rows->text(r, 8));
        e.note = rows->text(r, 9);
        entries << e;
    }
    return entries;
}

QList<Entry> ofRecord(Kind kind, const QString &recordId)
{
    return entriesOf(SelectEntries + QStringLiteral("where hTable = ? and hRecord = ? order by hID desc"),
                     {Kinds::info(kind).table, recordId});
}

std::optional<Entry> entry(const QString &entryId)
{
    const QList<Entry> found = entriesOf(
        SelectEntries + QStringLiteral("where hID = ?"),
        {entryId});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

} // namespace History

namespace History {

bool recordAccount(const QString &action, const QString &account, const QString &rightBefore,
                   const QString &rightAfter, const QString &user, const QString &window, const QString &note)
{
    Entry change;
    change.action = action;
    change.table = QStringLiteral("User");
    change.record = account;
    change.user = user;
    change.window = window;
    change.note = note;
    if (!rightBefore.isNull())
        change.before = {{QStringLiteral("User_ID"), account}, {QStringLiteral("User_Right"), rightBefore}};
    if (!rightAfter.isNull())
        change.after = {{QStringLiteral("User_ID"), account}, {QStringLiteral("User_Right"), rightAfter}};
    return record(change);
}

} // namespace History
