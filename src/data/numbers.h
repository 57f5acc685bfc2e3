#pragma once

#include <QString>
#include <QtGlobal>

namespace Numbers {
// The number a text begins with, 0 when it begins with none: "12.5" → 12.5, "2.5亩" → 2.5, "30棵" → 30,
// ".5" → 0.5, "1e-08" → 0.00000001, "abc" and "" → 0. Leading blanks and a sign are allowed; the point is the decimal separator.
// With ignoreGroupSeparators, commas are skipped as they are read ("1,234.50" → 1234.5).
double leadingNumber(const QString &text, bool ignoreGroupSeparators = false);

// Shortest text of a number, at most 15 significant digits, no trailing zeros, no group separators and
// never an exponent: 1e-8 → "0.00000001", 1e20 → "100000000000000000000". leadingNumber reads it back.
QString toText(double value);

// Whether a whole text (blanks around it aside) is a plain number: digits with at most one point (none
// when integer), an optional sign in front; commas between the digits before the point when
// ignoreGroupSeparators. An empty text counts as a number (it is stored as 0).
bool isNumber(const QString &text, bool integer = false, bool ignoreGroupSeparators = false);

// Whether a typed number has more than the given decimals after its point (trailing zeros aside):
// "10.005" has more than 2, "10.500" has not.
bool hasMoreDecimals(const QString &text, int decimals);

// Money in whole cents, rounded half up (away from zero) as the amount reads in decimals: 49.995 → 5000 even
// though the double nearest 49.995 lies just below it; -3.455 → -346. Binary crumbs below a millionth of a
// cent are no money. Not-a-number and infinities are 0.
qint64 toCents(double value);
inline double fromCents(qint64 cents) { return double(cents) / 100.0; }
inline double toMoney(double value) { return fromCents(toCents(value)); }

// A quantity at a price, to the cent: what one line of a bill or a pay slip shows and keeps (1.5 × 33.33 → 50.00).
inline double moneyProduct(double quantity, double price) { return toMoney(quantity * price); }
// Two quantities each at its own price (days at the day rate and pieces at the piece rate), each product to the
// cent, so that the parts shown apart add up to the amount.
inline double moneyProducts(double quantity, double price, double otherQuantity, double otherPrice)
{
    return fromCents(toCents(quantity * price) + toCents(otherQuantity * otherPrice));
}

// Money as the grids show it: two decimals rounded as toCents rounds, no group separators, and no "-0.00" for a
// sum that is zero but for its last bits (2.8 → "2.80", -3.456 → "-3.46", 49.995 → "50.00").
QString toMoneyText(double value);

// "#,###.00": group separators, two decimals, no leading zero (1234.5 → "1,234.50", 0 → ".00").
QString toGroupedTwoDecimals(double value);
} // namespace Numbers
