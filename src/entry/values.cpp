#include "entry/values.h"

#include "data/dates.h"
#include "data/numbers.h"
#include "data/schema.h"

namespace Entry {

QString displayText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Numbers::toText(value.toDouble());
    default:
        return value.toString();
    }
}

QVariant columnValue(const QString &table, int column, const QString &fieldText, bool ignoreGroupSeparators)
{
    const Schema::Column &c = Schema::table(table).columns.at(column);
    switch (c.type) {
    case Schema::ColumnType::Number:
        return Numbers::leadingNumber(fieldText, ignoreGroupSeparators);
    case Schema::ColumnType::Date: {
        const QDate date = Dates::parse(fieldText);
        return date.isValid() ? Dates::toText(date) : fieldText.trimmed();
    }
    case Schema::ColumnType::Text:
    case Schema::ColumnType::Memo: {
        const QString trimmed = fieldText.trimmed();
        return c.width > 0 ? trimmed.left(c.width) : trimmed;
    }
    case Schema::ColumnType::Id:
    case Schema::ColumnType::DateText:
    case Schema::ColumnType::DateTime:
        return fieldText.trimmed();
    }
    return fieldText.trimmed();
}

} // namespace Entry
