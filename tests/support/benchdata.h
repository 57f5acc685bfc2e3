#pragma once

// The benchmarks' data: any record table filled with generated rows through the raw SQLite C API, in the
// manner of fillFertilizing (rawsqlite.h), but with the copies pointing at the filled master tables.
//
// Record i of a work or income table copies plot i and, for fertilizing and spraying, purchase i, so that the
// plots and purchases of filled master tables are found; one record in a hundred copies a plot ID that no plot
// has (a plot deleted after its records). Plot names repeat every 500 plots, and one in ten holds "甲号".
// Records are entered as the work is done, so by default the dates rise with the order of insertion (about 27
// records a day over ten years). With scattered dates the date of each record has nothing to do with when it
// was entered: the worst case for a list ordered by date.
#include "data/kinds.h"
#include "data/schema.h"

#include <QDate>
#include <QString>
#include <sqlite3.h>
#include <string>

namespace BenchData {

inline constexpr int NameEvery = 10; // one plot name in ten holds the text "甲号"

inline std::string id(int i)
{
    char text[17];
    std::snprintf(text, sizeof text, "2025%012d", i);
    return text;
}

inline std::string plotName(int i)
{
    return (i % NameEvery == 0 ? "东山甲号地" : "西坡乙号地") + std::to_string(i % 500);
}

// masters > 0: the copies point at the first masters plots and purchases only, as in an orchard of a few
// hundred plots and purchases whose work records pile up over the years.
inline void fill(const QString &path, Kind kind, int rows, bool scattered = false, int masters = 0)
{
    const QString table = Kinds::info(kind).table;
    const QList<Schema::Column> columns = Schema::table(table).columns;
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::string sql = "insert into " + table.toStdString() + " values (?";
    for (int c = 1; c < columns.size(); ++c)
        sql += ",?";
    sql += ")";
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QDate day = scattered ? QDate(2010 + i % 15, 1 + i % 12, 1 + i % 28) : QDate(2015, 1, 1).addDays(i / 27);
        const std::string date = day.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        for (int c = 0; c < columns.size(); ++c) {
            const QString name = columns[c].name.toLower();
            const int p = c + 1;
            const auto text = [&](const std::string &value) {
                sqlite3_bind_text(insert, p, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
            };
            if (c == 0)
                text(id(i));
            else if (name.endsWith(QLatin1String("ydid")))
                text(i % 100 == 99 ? std::string("2024010100000011") : id(masters > 0 ? i % masters : i));
            else if (name.endsWith(QLatin1String("flid")) || name.endsWith(QLatin1String("nyid")))
                text(id(masters > 0 ? i % masters : i));
            else if (name.endsWith(QLatin1String("ydname")))
                text(plotName(masters > 0 && i % 100 != 99 ? i % masters : i));
            else if (name == QLatin1String("flname") || name.endsWith(QLatin1String("flname")))
                text("尿素");
            else if (name == QLatin1String("nyname") || name.endsWith(QLatin1String("nyname")))
                text("吡虫啉");
            else if (name.endsWith(QLatin1String("pz")))
                text("红富士");
            else if (name == QLatin1String("nydw"))
                text("瓶");
            else if (name.endsWith(QLatin1String("memo")))
                text("春季追肥，沟施后浇水。");
            else if (columns[c].type == Schema::ColumnType::Number)
                sqlite3_bind_double(insert, p, name.endsWith(QLatin1String("mz"))                        ? 2.5 + i % 7
                                               : name == QLatin1String("flsl") || name == QLatin1String("nysl") ? 50 + i % 9
                                               : name == QLatin1String("sfsl") || name == QLatin1String("sysl") ? 12 + i % 9
                                                                                                                : 28.8 + i % 9);
            else if (columns[c].type == Schema::ColumnType::Date || columns[c].type == Schema::ColumnType::DateText)
                text(date);
            else
                text("本地");
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace BenchData
