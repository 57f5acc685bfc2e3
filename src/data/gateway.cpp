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

// Prepared statements are kept per connection and statement text, so that a statement used again (a
// look-up by ID, the insert of a save) is not compiled again.
struct StatementCache {
    QString connectionId;
    QHash<QString, QSqlQuery> statements;
};

StatementCache &cache()
{
    static StatementCache c;
    return c;
}

QSqlQuery *prepared(QSqlDatabase &db, const QString &sql, bool forwardOnly, QSqlError *error)
{
    StatementCache &c = cache();
    const QString id = db.connectionName() + QLatin1Char('\n') + db.databaseName();
    if (c.connectionId != id) {
        c.statements.clear();
        c.connectionId = id;
    }
    auto it = c.statements.find(sql);
    if (it == c.statements.end()) {
        if (c.statements.size() > 200)
            c.statements.clear();
        QSqlQuery query(db);
        query.setForwardOnly(forwardOnly);
        if (!query.prepare(sql)) {
            *error = query.lastError();
            return nullptr;
        }
        it = c.statements.insert(sql, query);
    }
    return &it.value();
}

struct Outcome {
    bool ok = false;
    std::optional<RecordSet> rows;
    int rowsAffected = 0;
};

// Runs one statement. A failure is reported unless silent (a rollback, which only tidies up after a
// failure already reported).
Outcome run(const QString &sql, const QVariantList &parameters, bool silent = false)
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
        else
            Module1::reportFailure(describe(error));
    };
    Outcome outcome;
    // After a failure the transaction only waits for its rollback: the rest of the action does not run
    // (SQLite may have ended the transaction already, and a statement would then be kept on its own).
    if (!silent && transaction().depth > 0 && transaction().failureReported)
        return outcome;
    // Nothing tidies up on a lost connection: the server has ended its transaction already.
    if (silent ? Database::connectionLost() : !connected(sql))
        return outcome;
    const bool query = isQuery(sql);
    const QString text = query ? sql.trimmed() : sql;
    if (text.trimmed().isEmpty()) {
        reportFailure(QStringLiteral("语句为空。"));
        return outcome;
    }
    if (!Database::isOpen()) {
        reportFailure(QStringLiteral("数据库没有打开。"));
        return outcome;
    }
    QSqlDatabase db = Database::connection();
    QSqlError error;
    // PostgreSQL prepares only queries and row changes (no BEGIN, COMMIT or DDL): a statement without
    // values runs as it is there.
    std::optional<QSqlQuery> direct;
    QSqlQuery *statement = nullptr;
    if (parameters.isEmpty() && Database::engine() == Database::Engine::PostgreSQL) {
        direct.emplace(db);
        direct->setForwardOnly(true);
        if (!direct->exec(text)) {
            reportError(direct->lastError());
            return outcome;
        }
        statement = &*direct;
    } else {
        statement = prepared(db, text, true, &error);
        if (!statement) {
            reportError(error);
            return outcome;
        }
    }
    for (int i = 0; i < parameters.size(); ++i)
        statement->bindValue(i, parameters[i]);
    if (!direct && !statement->exec()) {
        error = statement->lastError();
        statement->finish();
        reportError(error);
        return outcome;
    }
    if (query) {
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
    } else {
        outcome.rowsAffected = statement->numRowsAffected();
    }
    statement->finish();
    outcome.ok = true;
    return outcome;
}

void rollBack()
{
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
    if (Database::engine() != Database::Engine::PostgreSQL)
        return true;
    // The name is the schema's own (never outside input); the mode conflicts with itself only.
    const QString name = Schema::serverName(Schema::table(tableName).name);
    return ExecuteCommand(QStringLiteral("LOCK TABLE \"%1\" IN SHARE ROW EXCLUSIVE MODE").arg(name));
}

void clearStatementCache()
{
    cache().statements.clear();
    cache().connectionId.clear();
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
    // BEGIN and COMMIT go through the gateway's prepared statements, so a save does not compile them again.
    if (!ExecuteCommand(QStringLiteral("BEGIN")))
        return;
    t = TransactionState{1, false, false};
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
    // nothing before it was.
    const bool committed = !t.doomed && Module1::ExecuteCommand(QStringLiteral("COMMIT"));
    if (!committed)
        Module1::rollBack();
    t = {};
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
