#pragma once

// The raw SQLite side of the benchmarks: records written in bulk, and every column of a row read into values
// of the caller's own, as a program using the C API directly would.
#include <QDate>
#include <QString>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

using RawCell = std::variant<std::monostate, double, std::string>;

inline void readRawRow(sqlite3_stmt *stmt, std::vector<RawCell> &out)
{
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_FLOAT:
        case SQLITE_INTEGER: out.emplace_back(sqlite3_column_double(stmt, c)); break;
        case SQLITE_NULL: out.emplace_back(); break;
        default:
            out.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                         size_t(sqlite3_column_bytes(stmt, c))));
        }
    }
}

// Fertilizing records written straight into the sfb table of the database file; one plot name in `every`
// holds "甲号". Records are entered as the work is done, so by default the dates rise with the order of
// insertion (about 27 records a day over ten years). With scattered dates the date of each record has nothing
// to do with when it was entered: the worst case for a list ordered by date.
inline void fillFertilizing(const QString &path, int rows, int every, bool scattered = false)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "insert into sfb values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    for (int i = 0; i < rows; ++i) {
        char id[17];
        std::snprintf(id, sizeof id, "2025%012d", i);
        const std::string plot = (i % every == 0 ? "东山甲号地" : "西坡乙号地") + std::to_string(i % 500);
        const QDate day = scattered ? QDate(2010 + i % 15, 1 + i % 12, 1 + i % 28)
                                    : QDate(2015, 1, 1).addDays(i / 27);
        const QByteArray date = day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        sqlite3_bind_text(insert, 1, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, "2024010100000011", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, plot.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 4, 2.5 + i % 7);
        sqlite3_bind_text(insert, 5, "红富士", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 6, 30 + i % 50);
        sqlite3_bind_text(insert, 7, "2024010100000022", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 8, "尿素", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 9, 500);
        sqlite3_bind_double(insert, 10, 2.4);
        sqlite3_bind_double(insert, 11, 1200);
        sqlite3_bind_double(insert, 12, 12 + i % 9);
        sqlite3_bind_double(insert, 13, 28.8 + i % 9);
        sqlite3_bind_text(insert, 14, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 15, "春季追肥，沟施后浇水。", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Runs a query (with at most one text parameter) and reads every cell of every row; returns the row count.
inline size_t rawRead(sqlite3 *db, const char *sql, const char *parameter = nullptr)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (parameter)
        sqlite3_bind_text(stmt, 1, parameter, -1, SQLITE_STATIC);
    std::vector<RawCell> cells;
    size_t rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        readRawRow(stmt, cells);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}
