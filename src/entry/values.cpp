#include "entry/values.h"

#include "data/dates.h"
#include "data/numbers.h"
#include "data/schema.h"

#include <QTextBoundaryFinder>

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

QString leftWhole(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    if (length <= 0)
        return {};
    // The cut falls before the character it would split: never inside a surrogate pair, nor between a
    // letter and the marks that belong to it.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    boundaries.setPosition(length);
    if (!boundaries.isAtBoundary())
        boundaries.toPreviousBoundary();
    const qsizetype cut = boundaries.position() < 0 ? 0 : boundaries.position();
    return text.left(cut);
}

QVariant columnValue(const QString &table, int column, const QString &fieldText, bool ignoreGroupSeparators)
{
    const Schema::Column &c = Schema::table(table).columns.at(column);
    switch (c.type) {
    case Schema::ColumnType::Number:
        return Numbers::leadingNumber(fieldText, ignoreGroupSeparators);
    case Schema::ColumnType::Date:
    case Schema::ColumnType::DateText: {
        // Dates are stored in one form, so that they sort and compare as text: "2025-3-1" as 2025-03-01.
        const QDate date = Dates::parse(fieldText);
        return date.isValid() ? Dates::toText(date) : fieldText.trimmed();
    }
    case Schema::ColumnType::Text:
    case Schema::ColumnType::Memo: {
        const QString trimmed = fieldText.trimmed();
        return c.width > 0 ? leftWhole(trimmed, c.width) : trimmed;
    }
    case Schema::ColumnType::Id:
    case Schema::ColumnType::DateTime:
        return fieldText.trimmed();
    }
    return fieldText.trimmed();
}

} // namespace Entry
