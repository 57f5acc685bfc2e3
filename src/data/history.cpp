#include "data/history.h"

#include "data/clock.h"
#include "data/database.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "data/schema.h"
#include "data/servernotices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace History {
namespace {

const QString Insert = QStringLiteral(
    "insert into xgjl (hID, hTime, hUser, hAction, hTable, hRecord, hWindow, hBefore, hAfter, hNote) values ");

// The ID and time of an entry. On a server both come from the server, never from the computer's own clock
// (computers' clocks differ): the statement's time to the microsecond, the session's process number (no two
// sessions share one at a time) and the entry's place in its statement. IDs are unique across computers
// and sort as the server received the statements.
const QString ServerRow = QStringLiteral(
    "(to_char(statement_timestamp(), 'YYYYMMDDHH24MISSUS') || lpad(pg_backend_pid()::text, 7, '0') || ?, "
    "to_char(statement_timestamp(), 'YYYY-MM-DD HH24:MI:SS'), ?, ?, ?, ?, ?, ?, ?, ?)");
const QString FileRow = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

bool onServer()
{
    return Database::engine() == Database::Engine::PostgreSQL;
}

// On a file (one program writes at a time) the IDs are the time to the millisecond and a number, every one
// above the newest stored: they keep rising when the clock is set back, and a call making thousands of
// entries in one millisecond still gives each its own. The first 17 digits are read as the time part and the
// next 8 as the number, whatever made the newest ID (a server's IDs are longer).
class FileIds {
public:
    static std::optional<FileIds> after(const QDateTime &now)
    {
        const std::optional<RecordSet> newest =
            Module1::ExecuteSQL(QStringLiteral("select max(hID) from xgjl"));
        if (!newest)
            return std::nullopt;
        FileIds ids;
        ids.m_time = now.toString(QStringLiteral("yyyyMMddHHmmsszzz")).toLongLong();
        const QString last = newest->RecordCount() > 0 ? newest->text(0, 0) : QString();
        bool timeRead = false, numberRead = false;
        const qint64 lastTime = last.left(TimeDigits).toLongLong(&timeRead);
        const qint64 lastNumber = last.mid(TimeDigits, NumberDigits).leftJustified(NumberDigits, QLatin1Char('0'))
                                      .toLongLong(&numberRead);
        if (timeRead && lastTime >= ids.m_time) {
            ids.m_time = lastTime;
            ids.m_number = numberRead ? lastNumber : NumberLimit - 1; // unreadable: go on from the next millisecond
        }
        return ids;
    }
    QString next()
    {
        if (++m_number >= NumberLimit) {
            ++m_time;
            m_number = 0;
        }
        return QStringLiteral("%1%2").arg(m_time, TimeDigits, 10, QLatin1Char('0')).arg(m_number, NumberDigits, 10,
                                                                                        QLatin1Char('0'));
    }

private:
    static constexpr int TimeDigits = 17, NumberDigits = 8;
    static constexpr qint64 NumberLimit = 100000000;
    qint64 m_time = 0;
    qint64 m_number = -1;
};

// The values of one entry's row, after its ID and time (or, on a server, after its place in the statement).
void appendValues(QVariantList &values, const Entry &entry)
{
    values << entry.user << entry.action << entry.table << entry.record << entry.window << toJson(entry.before)
           << toJson(entry.after) << entry.note;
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
    QString sql = Insert;
    QVariantList values;
    if (onServer()) {
        sql += ServerRow;
        values << QStringLiteral("000");
    } else {
        const QDateTime now = Clock::now();
        std::optional<FileIds> ids = FileIds::after(now);
        if (!ids)
            return false;
        sql += FileRow;
        entry.time = now;
        entry.id = ids->next();
        values << entry.id << now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    appendValues(values, entry);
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
    const bool server = onServer();
    const QDateTime now = Clock::now();
    std::optional<FileIds> ids;
    if (!server && !entries.isEmpty() && !(ids = FileIds::after(now)))
        return false;
    const QString time = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (qsizetype first = 0; first < entries.size(); first += PerStatement) {
        const qsizetype count = std::min<qsizetype>(PerStatement, entries.size() - first);
        QVariantList values;
        values.reserve(count * 10);
        for (qsizetype i = first; i < first + count; ++i) {
            Entry &entry = entries[i];
            if (server) {
                // The entry's place in its statement, so that the statement's entries sort in their order.
                values << QStringLiteral("%1").arg(i - first, 3, 10, QLatin1Char('0'));
            } else {
                entry.time = now;
                entry.id = ids->next();
                values << entry.id << time;
            }
            appendValues(values, entry);
        }
        if (!Module1::ExecuteCommand(Insert + QStringList(int(count), server ? ServerRow : FileRow).join(QStringLiteral(", ")),
                                     values))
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
