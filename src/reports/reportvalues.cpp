#include "reports/reportvalues.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/numbers.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace Reports {
namespace {

int decimalsOf(Format format)
{
    switch (format) {
    case Format::Decimals0: return 0;
    case Format::Decimals1: return 1;
    case Format::Decimals2: return 2;
    case Format::Decimals3: return 3;
    case Format::General: break;
    }
    return -1;
}

// A number held by the value: numbers themselves, and texts that read as a number.
bool toNumber(const QVariant &value, double *number)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        *number = value.toDouble();
        return std::isfinite(*number);
    case QMetaType::QString: {
        bool ok = false;
        *number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        return ok && std::isfinite(*number);
    }
    default:
        return false;
    }
}

// Rounds as a person reading the stored number would: the number is first taken at 15 significant
// digits (2.675 is 2.675, not 2.67499999…), then rounded half away from zero.
QString rounded(double value, int decimals)
{
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    const int integerDigits = magnitude >= 1 ? int(std::floor(std::log10(magnitude))) + 1 : 1;
    const int precision = std::max(decimals + 1, 15 - integerDigits);
    QString digits = QString::number(magnitude, 'f', precision);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const bool roundUp = digits.at(point + decimals + 1) >= QLatin1Char('5');
    digits.truncate(decimals > 0 ? point + decimals + 1 : point);
    if (roundUp) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('.'))
                continue;
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
    }
    const bool zero = std::all_of(digits.cbegin(), digits.cend(),
                                  [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); });
    return negative && !zero ? QLatin1Char('-') + digits : digits;
}

} // namespace

QString formatValue(const QVariant &value, Format format)
{
    if (value.isNull())
        return {};
    const int decimals = decimalsOf(format);
    double number = 0;
    if (decimals >= 0 && toNumber(value, &number))
        return rounded(number, decimals);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return Numbers::toText(value.toDouble());
    case QMetaType::QDate: return Dates::toText(value.toDate());
    case QMetaType::QDateTime: return Dates::toText(value.toDateTime());
    default: return value.toString();
    }
}

int countValues(const RecordSet &rows, int column)
{
    int count = 0;
    for (int r = 0; r < rows.RecordCount(); ++r)
        if (!rows.value(r, column).isNull())
            ++count;
    return count;
}

double sumValues(const RecordSet &rows, int column)
{
    // Compensated (Neumaier) summation: ten thousand amounts of 0.1 add up to 1000, not 1000.0000000000159.
    double sum = 0;
    double compensation = 0;
    double number = 0;
    for (int r = 0; r < rows.RecordCount(); ++r) {
        if (!toNumber(rows.value(r, column), &number))
            continue;
        const double t = sum + number;
        compensation += std::fabs(sum) >= std::fabs(number) ? (sum - t) + number : (number - t) + sum;
        sum = t;
    }
    return sum + compensation;
}

} // namespace Reports
