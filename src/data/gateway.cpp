#include "data/gateway.h"

#include "data/database.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <utility>

RecordSet::RecordSet(QStringList columnNames)
    : m_columns(std::move(columnNames))
{
}

RecordSet::RecordSet(QStringList columnNames, const QVector<QVariant> &cells)
    : m_columns(std::move(columnNames))
{
    m_kinds.reserve(cells.size());
    m_payload.reserve(cells.size());
    for (const QVariant &cell : cells)
        append(cell);
}

void RecordSet::append(const QVariant &value)
{
    quint64 payload = 0;
    Kind kind = Other;
    if (value.isNull()) {
        kind = Null;
    } else {
        switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int: {
            kind = Integer;
            const qint64 n = value.toLongLong();
            std::memcpy(&payload, &n, sizeof payload);
            break;
        }
        case QMetaType::Double: {
            kind = Real;
            const double d = value.toDouble();
            std::memcpy(&payload, &d, sizeof payload);
            break;
        }
        case QMetaType::QString: {
            const QString text = value.toString();
            if (m_texts.size() + text.size() <= 0xffffffffLL && text.size() <= 0xffffffffLL) {
                kind = Text;
                payload = (quint64(m_texts.size()) << 32) | quint64(text.size());
                m_texts += text;
            }
            break;
        }
        default:
            break;
        }
    }
    if (kind == Other) {
        payload = quint64(m_others.size());
        m_others.append(value);
    }
    m_kinds.append(kind);
    m_payload.append(payload);
}

void RecordSet::appendNull()
{
    m_kinds.append(Null);
    m_payload.append(0);
}

void RecordSet::appendInteger(qint64 value)
{
    quint64 payload;
    std::memcpy(&payload, &value, sizeof payload);
    m_kinds.append(Integer);
    m_payload.append(payload);
}

void RecordSet::appendReal(double value)
{
    quint64 payload;
    std::memcpy(&payload, &value, sizeof payload);
    m_kinds.append(Real);
    m_payload.append(payload);
}

void RecordSet::appendText(QStringView text)
{
    if (m_texts.size() + text.size() > 0xffffffffLL) {
        append(QVariant(text.toString()));
        return;
    }
    m_kinds.append(Text);
    m_payload.append((quint64(m_texts.size()) << 32) | quint64(text.size()));
    m_texts.append(text);
}

QVariant RecordSet::value(int row, int column) const
{
    const qsizetype cell = qsizetype(row) * m_columns.size() + column;
    const quint64 payload = m_payload[cell];
    switch (Kind(m_kinds[cell])) {
    case Null:
        return {};
    case Integer: {
        qint64 n;
        std::memcpy(&n, &payload, sizeof n);
        return QVariant(qlonglong(n));
    }
    case Real: {
        double d;
        std::memcpy(&d, &payload, sizeof d);
        return QVariant(d);
    }
    case Text:
        return QVariant(m_texts.mid(qsizetype(payload >> 32), qsizetype(payload & 0xffffffffULL)));
    case Other:
        break;
    }
    return m_others[qsizetype(payload)];
}

std::optional<QStringView> RecordSet::textView(int row, int column) const
{
    const qsizetype cell = qsizetype(row) * m_columns.size() + column;
    if (Kind(m_kinds[cell]) != Text)
        return std::nullopt;
    const quint64 payload = m_payload[cell];
    return QStringView(m_texts).mid(qsizetype(payload >> 32), qsizetype(payload & 0xffffffffULL));
}

namespace Module1 {
namespace {

FailureHandler &failureHandler()
{
    static FailureHandler handler;
    return handler;
}

// The transaction in progress: how deeply it is nested, and whether a statement in it has failed (it then
// rolls back, and its first failure is the only one the user hears of).
struct TransactionState {
    int depth = 0;
    bool doomed = false; // an inner transaction gave up or a statement failed: the outer one must not commit
    bool failureReported = false;
    bool beginPending = false; // on a server: BEGIN not sent yet, it goes with the first statement
};

TransactionState &transaction()
{
    static TransactionState state;
    return state;
}

// The failures held back by the innermost HeldFailures, when one is alive.
QStringList *&heldFailures()
{
    static QStringList *held = nullptr;
    return held;
}

// The failure to tell once the transaction in progress has ended: a message box shown inside it would keep
// its locks, and every other computer's save waiting, until the user had read it.
QString &failureAfterTransaction()
{
    static QString text;
    return text;
}

void tellNow(const QString &text)
{
    if (const FailureHandler &handler = failureHandler())
        handler(text);
    else
        qWarning("%s", qPrintable(text));
}

void tell(const QString &text)
{
    if (QStringList *held = heldFailures())
        held->append(text);
    else if (transaction().depth > 0)
        failureAfterTransaction() = text;
    else
        tellNow(text);
}

// After the outermost transaction has ended (committed or rolled back): its failure, if any, is told now.
void tellFailureAfterTransaction()
{
    const QString text = std::exchange(failureAfterTransaction(), QString());
    if (!text.isEmpty())
        tellNow(text);
}

// Whether the failure is the first of the transaction in progress (or there is none): only that one is told.
bool firstOfTransaction()
{
    TransactionState &t = transaction();
    if (t.depth == 0)
        return true;
    t.doomed = true;
    if (t.failureReported)
        return false;
    t.failureReported = true;
    return true;
}

void reportFailure(const QString &description)
{
    if (firstOfTransaction())
        tell(QStringLiteral("查询错误：") + description);
}

// The server gave up waiting for another computer's locks (its lock timeout), or ended one of two saves
// waiting for each other: the user hears that the other computer is busy and nothing of this action was kept.
bool waitedForAnother(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    return state == QLatin1String("55P03") || state == QLatin1String("40P01");
}

void reportBusy()
{
    if (firstOfTransaction())
        tell(QStringLiteral("另一台电脑正在修改同样的数据（例如正在导入记录或结清工资），等了很久仍未完成。"
                            "刚才的操作没有完成，什么也没有保存。请稍后再试一次。"));
}

// A lost server connection is told once per action (one user's click, until the program is back in its
// event loop), however many statements the action goes on to try; and once a reconnection has failed,
// the rest of the action does not wait for another.
struct ConnectionTrouble {
    bool told = false;
    bool gaveUp = false;
};

ConnectionTrouble &trouble()
{
    static ConnectionTrouble state;
    return state;
}

void tellConnectionTrouble(const QString &text, bool gaveUp)
{
    const bool first = firstOfTransaction();
    ConnectionTrouble &t = trouble();
    const bool fresh = !t.told && !t.gaveUp;
    t.gaveUp = t.gaveUp || gaveUp;
    if (first && !t.told) {
        t.told = true;
        tell(text);
    }
    // Armed once the message has been read: its box runs an event loop of its own, inside the action.
    if (fresh && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { trouble() = {}; });
}

void reportLostConnection(const QString &sql)
{
    const bool committing = sql.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0;
    tellConnectionTrouble(committing ? QStringLiteral("与数据库服务器的连接在保存时断开，无法确定刚才的操作是否已经保存。"
                                                      "下一次操作时程序会重新连接，请到时查看这些记录。")
                                     : QStringLiteral("与数据库服务器的连接已断开，刚才的操作没有完成，也没有保存。"
                                                      "下一次操作时程序会重新连接。"),
                          false);
}

// Before a statement: a lost connection is made again, unless a transaction was under way on it (its work
// is gone with it) or this action has already failed to reconnect. Returns whether the statement may run.
bool connected(const QString &sql)
{
    if (!Database::connectionLost())
        return true;
    if (transaction().depth > 0) {
        reportLostConnection(sql);
        return false;
    }
    if (trouble().gaveUp)
        return false;
    const QString error = Database::reconnect();
    if (error.isEmpty())
        return true;
    tellConnectionTrouble(QStringLiteral("无法重新连接%1：%2\n刚才的操作没有完成，也没有保存。下一次操作时程序会再试一次。")
                              .arg(Database::displayName(), error.trimmed()),
                          true);
    return false;
}

QString describe(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("未知错误") : text;
}

// What has been asked of the database, and the transactions' numbers.
struct Counters {
    qint64 requests = 0;
    quint64 transactions = 0;
    quint64 lastCommitted = 0;
};

Counters &counters()
{
    static Counters c;
    return c;
}

// Statements are prepared once per connection and statement text and kept, so that a statement used again
// (a look-up by ID, the insert of a save) is not compiled again; on a server a compilation is a round trip
// of its own. A statement whose run failed is dropped rather than kept, and the whole cache goes with the
// connection (closed, lost, replaced by a restore).
//
// On a file the statements run through SQLite's C API on the driver's own connection: the values go from
// SQLite straight into the RecordSet, without a QVariant per cell on the way.
struct SqliteStatement {
    sqlite3_stmt *statement = nullptr;
    QStringList columns;
};

struct StatementCache {
    const void *connection = nullptr; // the driver's handle the statements belong to
    QHash<QString, QSqlQuery> server;
    QHash<QString, SqliteStatement> file;
    QList<QSqlQuery> failed; // dropped in a transaction, let go after it

    int size() const { return int(server.size() + file.size()); }
    void clear()
    {
        for (const SqliteStatement &kept : std::as_const(file))
            sqlite3_finalize(kept.statement);
        file.clear();
        // The driver deallocates each statement on the server as it goes, a request each.
        counters().requests += server.size() + failed.size();
        server.clear();
        failed.clear();
        connection = nullptr;
    }
};

StatementCache &cache()
{
    static StatementCache c;
    return c;
}

constexpr int CacheLimit = 200;

// The cache for the connection, emptied when it held another connection's statements (or too many).
StatementCache &cacheFor(const void *connection)
{
    StatementCache &c = cache();
    if (c.connection != connection) {
        c.clear();
        c.connection = connection;
    }
    if (c.size() > CacheLimit) {
        c.clear();
        c.connection = connection;
    }
    return c;
}

QSqlQuery *preparedOnServer(QSqlDatabase &db, const QString &sql, QSqlError *error)
{
    StatementCache &c = cacheFor(db.driver());
    auto it = c.server.find(sql);
    if (it == c.server.end()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        ++counters().requests;
        if (!query.prepare(sql)) {
            *error = query.lastError();
            return nullptr;
        }
        it = c.server.insert(sql, query);
    }
    return &it.value();
}

struct Outcome {
    bool ok = false;
    std::optional<RecordSet> rows;
    int rowsAffected = 0;
};

enum class Want { Nothing, Rows };

// A failure of SQLite, told as the driver would: the database's own text.
QSqlError sqliteError(sqlite3 *handle, const QString &fallback = {})
{
    const QString text = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : fallback;
    return QSqlError(fallback, text.isEmpty() ? fallback : text, QSqlError::StatementError,
                     handle ? QString::number(sqlite3_extended_errcode(handle)) : QString());
}

// Whether a value is bound as NULL: a null QVariant, and a null text, date or time in one (as the driver
// binds them).
bool boundAsNull(const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString: return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDate: return !static_cast<const QDate *>(value.constData())->isValid();
    case QMetaType::QTime: return !static_cast<const QTime *>(value.constData())->isValid();
    case QMetaType::QDateTime: return !static_cast<const QDateTime *>(value.constData())->isValid();
    default: return false;
    }
}

int bindText(sqlite3_stmt *statement, int place, const QString &text)
{
    return sqlite3_bind_text16(statement, place, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
}

// Binds the values as the Qt driver would: numbers as numbers, texts as UTF-16, dates and times as ISO text.
int bindAll(sqlite3_stmt *statement, const QVariantList &parameters)
{
    for (int i = 0; i < parameters.size(); ++i) {
        const QVariant &value = parameters[i];
        const int place = i + 1;
        int result = SQLITE_OK;
        if (boundAsNull(value)) {
            result = sqlite3_bind_null(statement, place);
        } else {
            switch (value.typeId()) {
            case QMetaType::QString: result = bindText(statement, place, *static_cast<const QString *>(value.constData())); break;
            case QMetaType::Double:
            case QMetaType::Float: result = sqlite3_bind_double(statement, place, value.toDouble()); break;
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong: result = sqlite3_bind_int64(statement, place, value.toLongLong()); break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                result = sqlite3_bind_blob(statement, place, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime:
                result = bindText(statement, place, value.toDateTime().toString(Qt::ISODateWithMs));
                break;
            case QMetaType::QTime:
                result = bindText(statement, place, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
                break;
            default: result = bindText(statement, place, value.toString()); break;
            }
        }
        if (result != SQLITE_OK)
            return result;
    }
    return SQLITE_OK;
}

// Runs a statement on a file through SQLite's C API. error receives why it failed.
Outcome runOnFile(sqlite3 *handle, const QString &sql, const QVariantList &parameters, Want want, QSqlError *error)
{
    Outcome outcome;
    StatementCache &c = cacheFor(handle);
    auto it = c.file.find(sql);
    if (it == c.file.end()) {
        ++counters().requests;
        sqlite3_stmt *statement = nullptr;
        const void *tail = nullptr;
        if (sqlite3_prepare16_v3(handle, sql.utf16(), int(sql.size() * sizeof(char16_t)), SQLITE_PREPARE_PERSISTENT,
                                 &statement, &tail)
            != SQLITE_OK) {
            *error = sqliteError(handle);
            return outcome;
        }
        if (!statement) {
            *error = sqliteError(nullptr, QStringLiteral("语句为空。"));
            return outcome;
        }
        // One statement at a time, as the driver: the rest of the text would be left unrun without a word.
        const QStringView rest(static_cast<const QChar *>(tail), sql.constData() + sql.size() - static_cast<const QChar *>(tail));
        if (!rest.trimmed().isEmpty() && rest.trimmed() != QLatin1String(";")) {
            sqlite3_finalize(statement);
            *error = sqliteError(nullptr, QStringLiteral("Unable to execute multiple statements at a time"));
            return outcome;
        }
        SqliteStatement kept;
        kept.statement = statement;
        const int columns = sqlite3_column_count(statement);
        for (int col = 0; col < columns; ++col)
            kept.columns << QString::fromUtf8(sqlite3_column_name(statement, col));
        it = c.file.insert(sql, kept);
    }
    sqlite3_stmt *statement = it->statement;
    const auto fail = [&] {
        *error = sqliteError(handle);
        // Dropped, so that the next use starts from a fresh compilation.
        sqlite3_finalize(statement);
        c.file.erase(it);
        return outcome;
    };
    if (sqlite3_bind_parameter_count(statement) != parameters.size()) {
        *error = sqliteError(nullptr, QStringLiteral("Parameter count mismatch"));
        sqlite3_clear_bindings(statement);
        return outcome;
    }
    if (bindAll(statement, parameters) != SQLITE_OK)
        return fail();
    ++counters().requests;
    int step = sqlite3_step(statement);
    // The names are read once the statement has run: SQLite compiles it again after a change of the schema,
    // which may have given it other columns.
    const int columns = sqlite3_column_count(statement);
    if (want == Want::Rows) {
        bool same = columns == it->columns.size();
        for (int col = 0; same && col < columns; ++col)
            same = it->columns[col] == QLatin1String(sqlite3_column_name(statement, col));
        if (!same) {
            it->columns.clear();
            for (int col = 0; col < columns; ++col)
                it->columns << QString::fromUtf8(sqlite3_column_name(statement, col));
        }
    }
    RecordSet rows(want == Want::Rows ? it->columns : QStringList());
    for (; step == SQLITE_ROW; step = sqlite3_step(statement)) {
        if (want != Want::Rows)
            continue;
        for (int col = 0; col < columns; ++col) {
            switch (sqlite3_column_type(statement, col)) {
            case SQLITE_NULL: rows.appendNull(); break;
            case SQLITE_INTEGER: rows.appendInteger(sqlite3_column_int64(statement, col)); break;
            case SQLITE_FLOAT: rows.appendReal(sqlite3_column_double(statement, col)); break;
            case SQLITE_BLOB:
                rows.append(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, col)),
                                       sqlite3_column_bytes(statement, col)));
                break;
            default: {
                const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(statement, col));
                rows.appendText(QStringView(text, sqlite3_column_bytes16(statement, col) / qsizetype(sizeof(char16_t))));
            }
            }
        }
    }
    if (step != SQLITE_DONE)
        return fail();
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    outcome.rowsAffected = sqlite3_changes(handle);
    if (want == Want::Rows)
        outcome.rows = std::move(rows);
    outcome.ok = true;
    return outcome;
}

// The libpq connection under the driver's, when it is one.
PGconn *serverHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The driver names the type as libpq's header spells it inside ("pg_conn*").
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// Runs statements without values on the server as one request: BEGIN with the statement that opens the
// transaction's work. libpq stops at the first that fails and tells its error.
bool runTogetherOnServer(QSqlDatabase &db, PGconn *server, const QString &sql, QSqlError *error)
{
    ++counters().requests;
    PGresult *result = PQexec(server, sql.toUtf8().constData());
    // A notice from another computer read on the way is passed on as the driver passes those it reads.
    QSqlDriver *driver = db.driver();
    const QStringList listened = driver->subscribedToNotifications();
    while (PGnotify *notice = PQnotifies(server)) {
        const QString channel = QString::fromUtf8(notice->relname);
        if (listened.contains(channel))
            emit driver->notification(channel,
                                      notice->be_pid == PQbackendPID(server) ? QSqlDriver::SelfSource
                                                                             : QSqlDriver::OtherSource,
                                      QString::fromUtf8(notice->extra));
        PQfreemem(notice);
    }
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
        const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(server)).trimmed();
        *error = QSqlError(text, text, QSqlError::StatementError, QString::fromLatin1(state ? state : ""));
    }
    PQclear(result);
    return ok;
}

// Whether the statement makes, drops or alters something of the schema.
bool changesSchema(const QString &sql)
{
    const QStringView text = QStringView(sql).trimmed();
    for (const char *word : {"create ", "drop ", "alter "})
        if (text.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// Runs one statement. A failure is reported unless silent (a rollback, which only tidies up after a
// failure already reported).
Outcome run(const QString &sql, const QVariantList &parameters, bool silent = false, Want want = Want::Nothing)
{
    const auto reportFailure = [silent](const QString &description) {
        if (!silent)
            Module1::reportFailure(description);
    };
    const auto reportError = [silent, &sql](const QSqlError &error) {
        if (silent)
            return;
        if (Database::lostBy(error))
            reportLostConnection(sql);
        else if (waitedForAnother(error))
            reportBusy();
        else
            Module1::reportFailure(describe(error));
    };
    Outcome outcome;
    TransactionState &t = transaction();
    // After a failure the transaction only waits for its rollback: the rest of the action does not run
    // (SQLite may have ended the transaction already, and a statement would then be kept on its own).
    if (!silent && t.depth > 0 && t.failureReported)
        return outcome;
    // Nothing tidies up on a lost connection: the server has ended its transaction already.
    if (silent ? Database::connectionLost() : !connected(sql))
        return outcome;
    const bool query = want == Want::Rows || isQuery(sql);
    if (query)
        want = Want::Rows;
    const QString text = query ? sql.trimmed() : sql;
    if (text.trimmed().isEmpty()) {
        reportFailure(QStringLiteral("语句为空。"));
        return outcome;
    }
    QSqlDatabase db = Database::connection();
    if (!db.isOpen()) {
        reportFailure(QStringLiteral("数据库没有打开。"));
        return outcome;
    }
    QSqlError error;
    if (Database::engine() == Database::Engine::SQLite) {
        const QVariant handle = db.driver()->handle();
        sqlite3 *file = qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(handle.constData())
                                                                    : nullptr;
        if (!file) {
            reportFailure(QStringLiteral("数据库没有打开。"));
            return outcome;
        }
        outcome = runOnFile(file, text, parameters, want, &error);
        if (!outcome.ok)
            reportError(error);
        return outcome;
    }
    // The transaction's BEGIN waits for its first statement and goes with it when that has no values (the
    // lock a save takes first); otherwise it is sent on its own first.
    if (t.depth > 0 && t.beginPending && !silent) {
        t.beginPending = false;
        PGconn *server = serverHandle(db);
        // The driver reads the end of a statement's results only when it sends the next one.
        if (server && PQtransactionStatus(server) == PQTRANS_ACTIVE)
            while (PGresult *left = PQgetResult(server))
                PQclear(left);
        if (server && PQtransactionStatus(server) == PQTRANS_IDLE && parameters.isEmpty() && want == Want::Nothing) {
            if (!runTogetherOnServer(db, server, QStringLiteral("BEGIN; ") + text, &error)) {
                reportError(error);
                return outcome;
            }
            if (changesSchema(text))
                cache().clear();
            outcome.ok = true;
            return outcome;
        }
        const Outcome begun = run(QStringLiteral("BEGIN"), {});
        if (!begun.ok)
            return outcome;
    }
    // PostgreSQL prepares only queries and row changes (no BEGIN, COMMIT or DDL): a statement without
    // values runs as it is there.
    std::optional<QSqlQuery> direct;
    QSqlQuery *statement = nullptr;
    ++counters().requests;
    if (parameters.isEmpty()) {
        direct.emplace(db);
        direct->setForwardOnly(true);
        if (!direct->exec(text)) {
            reportError(direct->lastError());
            return outcome;
        }
        statement = &*direct;
        // A table made, dropped or altered may give a kept statement other columns, which the server would
        // refuse to run under its old plan: they are prepared afresh.
        if (changesSchema(text))
            cache().clear();
    } else {
        statement = preparedOnServer(db, text, &error);
        if (!statement) {
            reportError(error);
            return outcome;
        }
        for (int i = 0; i < parameters.size(); ++i)
            statement->bindValue(i, parameters[i]);
        if (!statement->exec()) {
            error = statement->lastError();
            statement->finish();
            // Dropped: a statement the server has forgotten or that lost its plan is prepared again next
            // time. Inside a transaction, which the failure has ended on the server, it is let go once the
            // rollback has run.
            if (t.depth > 0)
                cache().failed << cache().server.take(text);
            else
                cache().server.remove(text);
            reportError(error);
            return outcome;
        }
    }
    if (want == Want::Rows) {
        const QSqlRecord record = statement->record();
        const int columns = record.count();
        QStringList names;
        names.reserve(columns);
        for (int c = 0; c < columns; ++c)
            names << record.fieldName(c);
        RecordSet rows(std::move(names));
        while (statement->next())
            for (int c = 0; c < columns; ++c)
                rows.append(statement->value(c));
        if (statement->lastError().isValid()) {
            error = statement->lastError();
            statement->finish();
            reportError(error);
            return outcome;
        }
        outcome.rows = std::move(rows);
    }
    outcome.rowsAffected = statement->numRowsAffected();
    statement->finish();
    outcome.ok = true;
    return outcome;
}

void dropFailedStatements()
{
    StatementCache &c = cache();
    counters().requests += c.failed.size();
    c.failed.clear();
}

void rollBack()
{
    TransactionState &t = transaction();
    // Nothing was sent: there is nothing on the server to undo.
    if (t.beginPending)
        return;
    if (Database::isOpen())
        run(QStringLiteral("ROLLBACK"), {}, true);
}

} // namespace

void setFailureHandler(FailureHandler handler)
{
    failureHandler() = std::move(handler);
}

bool isQuery(const QString &sql)
{
    const int space = sql.indexOf(QLatin1Char(' '));
    const QStringView first = space < 0 ? QStringView(sql) : QStringView(sql).left(space);
    return first.compare(QLatin1String("select"), Qt::CaseInsensitive) == 0;
}

std::optional<RecordSet> ExecuteSQL(const QString &sql, const QVariantList &parameters)
{
    return run(sql, parameters).rows;
}

bool ExecuteCommand(const QString &sql, const QVariantList &parameters, int *rowsAffected)
{
    const Outcome outcome = run(sql, parameters);
    if (rowsAffected)
        *rowsAffected = outcome.rowsAffected;
    return outcome.ok;
}

std::optional<RecordSet> ExecuteReturning(const QString &sql, const QVariantList &parameters)
{
    return run(sql, parameters, false, Want::Rows).rows;
}

QString likeLiteral(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

bool lockForWriting(const QString &tableName)
{
    return lockForWriting(QStringList{tableName});
}

bool lockForWriting(const QStringList &tableNames)
{
    if (Database::engine() != Database::Engine::PostgreSQL || tableNames.isEmpty())
        return true;
    // The names are the schema's own (never outside input); the mode conflicts with itself only. Tables
    // locked together are always taken in the schema's order, so that two saves locking some of the same
    // tables queue behind each other instead of each holding what the other waits for.
    QList<QPair<qsizetype, QString>> order;
    const QList<Schema::Table> &tables = Schema::tables();
    for (const QString &table : tableNames) {
        const QString name = Schema::table(table).name;
        const auto at = std::find_if(tables.begin(), tables.end(), [&](const Schema::Table &t) { return t.name == name; });
        const QPair<qsizetype, QString> place{at - tables.begin(), name};
        if (!order.contains(place))
            order << place;
    }
    std::sort(order.begin(), order.end());
    QStringList names;
    for (const auto &[index, name] : order)
        names << QLatin1Char('"') + Schema::serverName(name) + QLatin1Char('"');
    return ExecuteCommand(QStringLiteral("LOCK TABLE ") + names.join(QStringLiteral(", "))
                          + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
}

void clearStatementCache()
{
    cache().clear();
}

int cachedStatementCount()
{
    return cache().size();
}

qint64 requestCount()
{
    return counters().requests;
}

quint64 transactionNumber()
{
    return counters().transactions;
}

quint64 lastCommittedTransaction()
{
    return counters().lastCommitted;
}

} // namespace Module1

Transaction::Transaction()
{
    using namespace Module1;
    TransactionState &t = transaction();
    if (!Database::isOpen() && !Database::connectionLost()) {
        reportFailure(QStringLiteral("数据库没有打开。"));
        return;
    }
    // A transaction inside another one joins it.
    if (t.depth > 0) {
        ++t.depth;
        m_active = true;
        return;
    }
    if (Database::engine() == Database::Engine::PostgreSQL) {
        // On a server BEGIN goes out with the first statement (see run), saving a round trip; a lost
        // connection is made again here, before anything of the transaction is under way.
        if (!connected(QStringLiteral("BEGIN")))
            return;
        t = TransactionState{1, false, false, true};
    } else {
        if (!ExecuteCommand(QStringLiteral("BEGIN")))
            return;
        t = TransactionState{1, false, false, false};
    }
    ++counters().transactions;
    m_active = true;
}

Transaction::~Transaction()
{
    if (!m_active)
        return;
    Module1::TransactionState &t = Module1::transaction();
    if (--t.depth > 0) {
        t.doomed = true;
        return;
    }
    Module1::rollBack();
    t = {};
    Module1::dropFailedStatements();
    Module1::tellFailureAfterTransaction();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    Module1::TransactionState &t = Module1::transaction();
    if (t.depth > 1) {
        --t.depth;
        return true;
    }
    // COMMIT runs while the transaction still counts as open, so that its failure is reported only when
    // nothing before it was. A transaction that sent nothing has nothing to commit.
    const bool committed = !t.doomed && (t.beginPending || Module1::ExecuteCommand(QStringLiteral("COMMIT")));
    if (!committed)
        Module1::rollBack();
    else
        Module1::counters().lastCommitted = Module1::counters().transactions;
    t = {};
    Module1::dropFailedStatements();
    Module1::tellFailureAfterTransaction();
    return committed;
}

HeldFailures::HeldFailures()
    : m_outer(std::exchange(Module1::heldFailures(), &m_texts))
{
}

HeldFailures::~HeldFailures()
{
    Module1::heldFailures() = m_outer;
}

QString HeldFailures::first() const
{
    return m_texts.value(0);
}
