#pragma once

// What the backup, restore and initialisation tests share: files read back without the program's own code
// (a hash, SQLite's C API), and tables filled with rows.
#include "browse/browseform.h"
#include "browse/browserefresh.h"
#include "browse/recordgridmodel.h"
#include "data/schema.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <sqlite3.h>

namespace MaintenanceTest {

inline QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Statements that take a database of this version back to an older one: every table a later version
// added dropped, and every column it added to older tables, the version set ("drop table csb; …;
// PRAGMA user_version=5").
inline QByteArray backToVersion(int version)
{
    QByteArray sql;
    for (const Schema::Table &table : Schema::tablesAt())
        if (table.since > version)
            sql += "drop table " + table.name.toUtf8() + "; ";
        else
            for (const Schema::Column &column : table.columns)
                if (column.since > version)
                    sql += "alter table " + table.name.toUtf8() + " drop column " + column.name.toUtf8() + "; ";
    return sql + "PRAGMA user_version=" + QByteArray::number(version);
}

// A raw SQLite connection, for reading a copy or for writing beside the program as another program would.
class RawConnection {
public:
    explicit RawConnection(const QString &path, int flags = SQLITE_OPEN_READONLY)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK)
            qFatal("raw open %s: %s", qPrintable(path), sqlite3_errmsg(m_db));
    }
    ~RawConnection() { sqlite3_close(m_db); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    void exec(const QByteArray &sql) { exec(sql.constData()); }
    void exec(const char *sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("raw exec %s: %s", sql, error);
    }
    // The first column of the first row as text; empty on any error.
    QString scalar(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        QString value;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return value;
    }
    int count(const QString &table) { return scalar(QStringLiteral("select count(*) from \"%1\"").arg(table)).toInt(); }
    QString integrity() { return scalar(QStringLiteral("PRAGMA integrity_check")); }

private:
    sqlite3 *m_db = nullptr;
};

inline int rawCount(const QString &path, const QString &table)
{
    RawConnection raw(path);
    return raw.count(table);
}

// Adds rows to a table of the program's database: an ID, then a value for each column by its type.
inline void addRows(TestDatabase &db, const QString &table, int rows, const QString &tag = QStringLiteral("r"))
{
    const QList<Schema::Column> &columns = Schema::table(table).columns;
    const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
    static int serial = 0;
    db.exec(QStringLiteral("BEGIN"));
    for (int r = 0; r < rows; ++r) {
        QVariantList values;
        ++serial;
        for (const Schema::Column &column : columns) {
            switch (column.type) {
            case Schema::ColumnType::Id: values << QStringLiteral("2024010100000%1").arg(serial, 3, 10, QLatin1Char('0')); break;
            case Schema::ColumnType::Number: values << double(serial); break;
            case Schema::ColumnType::Date:
            case Schema::ColumnType::DateText: values << QStringLiteral("2024-01-02"); break;
            case Schema::ColumnType::DateTime: values << QStringLiteral("2024-01-02 03:04:05"); break;
            default: values << QStringLiteral("%1%2").arg(tag).arg(serial);
            }
        }
        db.exec(QStringLiteral("insert into \"%1\" values (%2)").arg(table, marks), values);
    }
    db.exec(QStringLiteral("COMMIT"));
}

// Files of a folder, hidden ones included (a leftover temporary file would be one).
inline QStringList allFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The browse forms open while data is replaced under them; closed again when the object goes.
struct OpenLists {
    explicit OpenLists(std::initializer_list<Kind> kinds)
    {
        BrowseRefresh::followRecordChanges();
        for (Kind kind : kinds)
            BrowseForm::showForm(kind);
    }
    ~OpenLists()
    {
        for (Kind kind : AllKinds)
            if (BrowseForm *form = BrowseForm::loadedForm(kind))
                form->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    OpenLists(const OpenLists &) = delete;
    OpenLists &operator=(const OpenLists &) = delete;

    // The records a list shows (an empty table leaves the grid's one empty row).
    static int rows(Kind kind)
    {
        const RecordGridModel *grid = BrowseForm::loadedForm(kind)->gridModel();
        return grid->holdsRecords() ? grid->rowCount() : 0;
    }
    // The kinds whose browse form is open.
    static QList<Kind> open()
    {
        QList<Kind> kinds;
        for (Kind kind : AllKinds)
            if (BrowseForm::loadedForm(kind))
                kinds << kind;
        return kinds;
    }
};

} // namespace MaintenanceTest
