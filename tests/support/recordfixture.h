#pragma once

// Stores a record of any kind past the forms: the given columns, every other column an empty text, 0 or a date.
#include "data/kinds.h"
#include "data/schema.h"
#include "testdatabase.h"

#include <QVariantMap>

namespace RecordFixture {

inline void insert(TestDatabase &db, Kind kind, const QString &id, const QVariantMap &values)
{
    const Kinds::KindInfo &info = Kinds::info(kind);
    QVariantList row;
    for (const Schema::Column &c : Schema::table(info.table).columns) {
        if (values.contains(c.name))
            row << values[c.name];
        else if (c.type == Schema::ColumnType::Id)
            row << id;
        else if (c.type == Schema::ColumnType::Number)
            row << 0.0;
        else if (c.type == Schema::ColumnType::Date || c.type == Schema::ColumnType::DateText)
            row << QStringLiteral("2023-12-31");
        else
            row << QString();
    }
    db.exec(info.insertRow, row);
}

} // namespace RecordFixture
