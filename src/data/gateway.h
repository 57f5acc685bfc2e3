#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

// The rows a query returned, read by position. Row and column numbers start at 0.
//
// The cells are held compactly, not as one QVariant each: a kind byte and eight bytes per cell, every
// text of the set in one shared buffer. A hundred thousand records then cost a fraction of what the
// QVariants did, and a value is made only when it is asked for.
class RecordSet {
public:
    RecordSet() = default;
    explicit RecordSet(QStringList columnNames);
    // Rows given cell after cell, row after row.
    RecordSet(QStringList columnNames, const QVector<QVariant> &cells);

    // Adds the next cell, row after row.
    void append(const QVariant &value);
    // The same for a cell whose type is known, without a QVariant on the way.
    void appendNull();
    void appendInteger(qint64 value);
    void appendReal(double value);
    void appendText(QStringView text);

    int RecordCount() const { return m_columns.isEmpty() ? 0 : int(m_kinds.size() / m_columns.size()); }
    int columnCount() const { return int(m_columns.size()); }
    bool isEmpty() const { return m_kinds.isEmpty(); }
    const QStringList &columnNames() const { return m_columns; }

    QVariant value(int row, int column) const;
    QString text(int row, int column) const { return value(row, column).toString(); }
    double number(int row, int column) const { return value(row, column).toDouble(); }
    // A text cell's text without the copy value() makes (valid while the set lives and grows no more);
    // nothing for a cell of another kind. For loops over a great many cells.
    std::optional<QStringView> textView(int row, int column) const;

private:
    enum Kind : char { Null, Integer, Real, Text, Other };
    QStringList m_columns;
    QByteArray m_kinds;        // one per cell, row after row
    QList<quint64> m_payload;  // per cell: the number's bits, or a text's place (offset << 32 | length)
    QString m_texts;           // every text, one after another
    QVariantList m_others;     // values of any other type (rare), by index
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
// The same for several tables at once, in their order, in one request.
bool lockForWriting(const QStringList &tableNames);

// Whether ExecuteSQL treats the statement as a query.
bool isQuery(const QString &sql);

// A typed text matched literally by LIKE: the pattern ("%" + text + "%" for contains, text + "%" for begins
// with) escapes %, _ and the escape character itself, and the statement says so after the parameter:
// "name like ?" + LikeEscape.
inline const QString LikeEscape = QStringLiteral(" escape '\\'");
QString likeLiteral(const QString &text);
inline QString likeContains(const QString &text) { return QLatin1Char('%') + likeLiteral(text) + QLatin1Char('%'); }
inline QString likeBeginsWith(const QString &text) { return likeLiteral(text) + QLatin1Char('%'); }

// Runs a command that gives rows back (an insert or update with RETURNING) and returns them, as ExecuteSQL
// returns a query's; nothing on failure. rowsAffected as for ExecuteCommand.
std::optional<RecordSet> ExecuteReturning(const QString &sql, const QVariantList &parameters = {});

// Drops the prepared statements kept for the open connection; the connection calls this before it closes.
void clearStatementCache();
// How many statements are kept prepared for the open connection.
int cachedStatementCount();

// What the gateway has asked of the database since the program started: every statement run and every
// statement compiled before its first run is one request, which on a server is one round trip. For the
// tests and benchmarks that count what an action costs.
qint64 requestCount();

// The outermost transactions are numbered as they begin; lastCommittedTransaction() is the number of the
// last one that was committed, and equals transactionNumber() only until the next one begins.
quint64 transactionNumber();
quint64 lastCommittedTransaction();

} // namespace Module1

// Runs several statements as one: everything done through the gateway between construction and
// commit() is kept together, and a transaction that is not committed is rolled back when it goes out of
// scope. A failure to begin or commit is reported like any gateway failure. After a failed statement
// commit() rolls back and returns false; the rollback itself never reports (the database may have ended
// the transaction already, as SQLite does on a full disk). A failure inside the transaction is told after
// the rollback, never while the transaction (and the locks it holds on the server) is still open.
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

// While one lives, the failures the gateway would tell are kept here instead, for a caller that tells
// them in its own message once its transaction has ended (a restore, an initialisation).
class HeldFailures {
public:
    HeldFailures();
    ~HeldFailures();
    HeldFailures(const HeldFailures &) = delete;
    HeldFailures &operator=(const HeldFailures &) = delete;

    // The first failure held, as the gateway would have told it; empty when there was none.
    QString first() const;

private:
    QStringList m_texts;
    QStringList *m_outer;
};
