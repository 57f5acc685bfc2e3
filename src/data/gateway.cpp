#include "data/gateway.h"

#include "data/database.h"
#include "shell/uiservices.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

RecordSet::RecordSet(QStringList columnNames, QVector<QVariant> cells)
    : m_columns(std::move(columnNames))
    , m_cells(std::move(cells))
{
}

namespace Module1 {
namespace {

void reportFailure(const QString &description)
{
    Ui::message(nullptr, QStringLiteral("查询错误：") + description, Ui::Icon::None, QMessageBox::Ok);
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

QSqlQuery *prepared(QSqlDatabase &db, const QString &sql, bool forwardOnly, QString *error)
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
            *error = describe(query.lastError());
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

Outcome run(const QString &sql, const QVariantList &parameters)
{
    Outcome outcome;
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
    QString error;
    QSqlQuery *statement = prepared(db, text, true, &error);
    if (!statement) {
        reportFailure(error);
        return outcome;
    }
    for (int i = 0; i < parameters.size(); ++i)
        statement->bindValue(i, parameters[i]);
    if (!statement->exec()) {
        error = describe(statement->lastError());
        statement->finish();
        reportFailure(error);
        return outcome;
    }
    if (query) {
        const QSqlRecord record = statement->record();
        const int columns = record.count();
        QStringList names;
        names.reserve(columns);
        for (int c = 0; c < columns; ++c)
            names << record.fieldName(c);
        QVector<QVariant> cells;
        while (statement->next())
            for (int c = 0; c < columns; ++c)
                cells.append(statement->value(c));
        if (statement->lastError().isValid()) {
            error = describe(statement->lastError());
            statement->finish();
            reportFailure(error);
            return outcome;
        }
        outcome.rows = RecordSet(std::move(names), std::move(cells));
    } else {
        outcome.rowsAffected = statement->numRowsAffected();
    }
    statement->finish();
    outcome.ok = true;
    return outcome;
}

} // namespace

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

void clearStatementCache()
{
    cache().statements.clear();
    cache().connectionId.clear();
}

} // namespace Module1

namespace {
int transactionDepth = 0;
bool transactionDoomed = false; // an inner transaction gave up: the outer one must not commit
}

Transaction::Transaction()
{
    if (!Database::isOpen()) {
        Ui::message(nullptr, QStringLiteral("查询错误：数据库没有打开。"));
        return;
    }
    // A transaction inside another one joins it.
    if (transactionDepth > 0) {
        ++transactionDepth;
        m_active = true;
        return;
    }
    // BEGIN and COMMIT go through the gateway's prepared statements, so a save does not compile them again.
    if (!Module1::ExecuteCommand(QStringLiteral("BEGIN")))
        return;
    transactionDepth = 1;
    transactionDoomed = false;
    m_active = true;
}

Transaction::~Transaction()
{
    if (!m_active)
        return;
    if (--transactionDepth > 0)
        transactionDoomed = true;
    else if (Database::isOpen())
        Module1::ExecuteCommand(QStringLiteral("ROLLBACK"));
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    if (--transactionDepth > 0)
        return true;
    if (transactionDoomed) {
        Module1::ExecuteCommand(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (!Module1::ExecuteCommand(QStringLiteral("COMMIT"))) { // reported by the gateway
        Module1::ExecuteCommand(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}
