#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// Harvest lots: their codes, and the weight that certificates have taken from them.
namespace Lots {

// The stem of the codes of one plot's lots of one day: the plot's name without blanks or dashes, then the
// date as yyyyMMdd ("东坡1号-20260915").
QString codeStem(const QString &plotName, const QDate &date);

// The next free code of that stem, the sequence two digits at least ("东坡1号-20260915-03"). Read inside
// the caller's transaction, which holds the harvest table's write lock, so that two saves never take the
// same code; a code a deleted lot had (which the recycle bin may put back) is not given again. Nothing when
// the read failed (the gateway has told why).
std::optional<QString> nextCode(const QString &plotName, const QDate &date);

// Whether a code has the form the program gives: the stem of the plot and day, a dash and a sequence of
// two digits at least ("东坡1号-20260915-02"). Letters compared without their case, as the database does.
bool hasCodeForm(const QString &code, const QString &plotName, const QDate &date);

// Weights are kept to the gram: a kilogram quantity has three decimals at most, and what lies below a
// gram is rounding, not weight.
inline constexpr int KilogramDecimals = 3;
// A weight as a whole number of grams, for comparing weights.
qint64 grams(double kilograms);
// A weight as shown: to the gram, without trailing zeros, and a remainder within a gram is "0".
QString weightText(double kilograms);
// Whether a typed weight has more decimals than a gram.
bool finerThanGrams(const QString &typed);

// The weight the certificates issued and not withdrawn have taken from a lot (0 for none); nothing when
// the read failed.
std::optional<double> certified(const QString &lotId);

// Why a lot's new weight cannot be stored, or empty when it can: certificates took more than it.
QString tooLightMessage(double certifiedWeight);
// Why a lot cannot be deleted: certificates cover it.
QString certifiedDeleteMessage(double certifiedWeight);

} // namespace Lots
