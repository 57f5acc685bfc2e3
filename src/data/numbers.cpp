#include "data/numbers.h"

#include <QLocale>
#include <cmath>

namespace Numbers {

double leadingNumber(const QString &text, bool ignoreGroupSeparators)
{
    QString digits;
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        digits += text[i++];
    bool point = false;
    bool anyDigit = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
            anyDigit = true;
        } else if (c == QLatin1Char('.') && !point) {
            digits += c;
            point = true;
        } else if (c == QLatin1Char(',') && ignoreGroupSeparators) {
            continue;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return 0.0;
    // An exponent counts only when digits follow it: "1e-08" is 0.00000001, "3e" and "2.5亩" stop before it.
    if (i + 1 < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        QString exponent = QStringLiteral("e");
        if (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+'))
            exponent += text[j++];
        const int firstDigit = j;
        while (j < n && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9'))
            exponent += text[j++];
        if (j > firstDigit)
            digits += exponent;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(digits, &ok);
    return ok ? value : 0.0;
}

bool isNumber(const QString &text, bool integer, bool ignoreGroupSeparators)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    bool point = false;
    bool anyDigit = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            anyDigit = true;
        else if (c == QLatin1Char('.') && !point && !integer)
            point = true;
        else if (c == QLatin1Char(',') && ignoreGroupSeparators && !point)
            continue;
        else if (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')))
            continue;
        else
            return false;
    }
    return anyDigit;
}

QString toText(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return QStringLiteral("0");
    // Rounded to 15 significant digits first; the shortest text of that value then has at most 15 digits,
    // and the 'f' form never has an exponent.
    const double rounded = QString::number(value, 'g', 15).toDouble();
    return QLocale::c().toString(rounded, 'f', QLocale::FloatingPointShortest);
}

bool hasMoreDecimals(const QString &text, int decimals)
{
    const QString trimmed = text.trimmed();
    const qsizetype point = trimmed.indexOf(QLatin1Char('.'));
    if (point < 0)
        return false;
    qsizetype end = trimmed.size();
    while (end > point + 1 && trimmed.at(end - 1) == QLatin1Char('0'))
        --end;
    return end - point - 1 > decimals;
}

qint64 toCents(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Snapped to a millionth of a cent first, so that an amount typed or computed as 49.995 rounds up
    // whichever side of it its double fell; past 10^9 cents a double has no such digits to snap.
    double scaled = value * 100.0;
    if (std::fabs(scaled) < 1e9)
        scaled = std::round(scaled * 1e6) / 1e6;
    if (std::fabs(scaled) >= 9.2e18)
        return 0;
    return std::llround(scaled);
}

QString toMoneyText(double value)
{
    const qint64 cents = toCents(value);
    const qint64 whole = (cents < 0 ? -cents : cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

QString toGroupedTwoDecimals(double value)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    QString text = c.toString(value, 'f', 2);
    // "#,###.00" has no leading zero: 0.5 shows as ".50".
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

} // namespace Numbers
