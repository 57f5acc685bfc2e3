#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

// The rows a query returned, read by position. Row and column numbers start at 0.
class RecordSet {
public:
    RecordSet() = default;
    RecordSet(QStringList columnNames, QVector<QVariant> cells);

    int RecordCount() const { return m_columns.isEmpty() ? 0 : int(m_cells.size() / m_columns.size()); }
    int columnCount() const { return int(m_columns.size()); }
    bool isEmpty() const { return m_cells.isEmpty(); }
    const QStringList &columnNames() const { return m_columns; }

    const QVariant &value(int row, int column) const { return m_cells[qsizetype(row) * m_columns.size() + column]; }
    QString text(int row, int column) const { return value(row, column).toString(); }
    double number(int row, int column) const { return value(row, column).toDouble(); }

private:
    QStringList m_columns;
    QVector<QVariant> m_cells; // row after row
};

// The one door to the database. Every value reaches SQL as a bound parameter ("?" in the statement text),
// never spliced into the text.
//
// Module1 is shared by two folders: src/data (this header) owns the gateway, src/shell/module1.h owns the
// Enter key and the record IDs. Nothing here needs widgets: failures reach the user through the handler
// the program installs.
namespace Module1 {

// Receives the text of every failure to report ("查询错误：" followed by the database's description). The
// program shows it in a message box; without a handler the text goes to the log.
using FailureHandler = std::function<void(const QString &text)>;
void setFailureHandler(FailureHandler handler);

// A statement whose first word (the text before the first space) is "select" in any letter case is a
// query: it returns its rows. Any other statement is run as a command and returns nothing. A failure
// reports "查询错误：" followed by the database's description, and returns nothing; nothing is ever
// thrown. Inside a transaction only the first failure is reported: the transaction is then bound to roll
// back, and whatever else the same action tries fails without a second message.
std::optional<RecordSet> ExecuteSQL(const QString &sql, const QVariantList &parameters = {});

// Runs a command through the same door and tells whether it went through (a failure has been reported
// as above). rowsAffected, when given, receives the number of rows the command changed.
bool ExecuteCommand(const QString &sql, const QVariantList &parameters = {}, int *rowsAffected = nullptr);

// Inside a transaction: makes the same call on another computer wait until this transaction has ended, so
// that a check and the write it allows cannot interleave with another's (PostgreSQL; a SQLite file has one
// writer at a time already). Readers do not wait. tableName is the program's own table name.
bool lockForWriting(const QString &tableName);

// Whether ExecuteSQL treats the statement as a query.
bool isQuery(const QString &sql);

// Drops the prepared statements kept for the open connection; the connection calls this before it closes.
void clearStatementCache();

} // namespace Module1

// Runs several statements as one: everything done through the gateway between construction and
// commit() is kept together, and a transaction that is not committed is rolled back when it goes out of
// scope. A failure to begin or commit is reported like any gateway failure. After a failed statement
// commit() rolls back and returns false; the rollback itself never reports (the database may have ended
// the transaction already, as SQLite does on a full disk).
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();

private:
    bool m_active = false;
};
