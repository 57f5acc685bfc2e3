#pragma once

// The raw SQLite side of the benchmarks: every column of a row read into values of the caller's own, as a
// program using the C API directly would.
#include <sqlite3.h>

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
