#pragma once

#include <QString>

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

// Money as the grids show it: two decimals, no group separators, and no "-0.00" for a sum that is zero but
// for its last bits (2.8 → "2.80", -3.456 → "-3.46").
QString toMoneyText(double value);

// "#,###.00": group separators, two decimals, no leading zero (1234.5 → "1,234.50", 0 → ".00").
QString toGroupedTwoDecimals(double value);
} // namespace Numbers
