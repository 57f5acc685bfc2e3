/*
 * Converts cell contents into what records store, dates as yyyy-MM-dd text and numbers as doubles,
 * or else into a reason for the user. The Cell overloads judge typed cells by their type and fall
 * through to the text parsers only for Text. The text parsers pass their input through halfWidth()
 * and trim it first. Serial numbers of both date systems go through fromSerial(), which the text
 * date parser also uses for bare numbers.
 */
#include "import/values.h"

#include "data/numbers.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace Import::Values {
namespace {

// Cuts at 40 UTF-16 units plus an ellipsis so that a long cell keeps the reason readable.
QString quotedValue(const QString &text)
{
    return QStringLiteral("“%1”").arg(text.size() > 40 ? text.left(40) + QStringLiteral("…") : text);
}

// A month outside 1 to 12 gets its own reason; otherwise the day is wrong: 2023-02-29 gives
// 2023年2月没有29日.
DateResult dateOf(int year, int month, int day, const QString &original)
{
    if (QDate::isValid(year, month, day))
        return {QDate(year, month, day).toString(QStringLiteral("yyyy-MM-dd")), {}};
    if (month < 1 || month > 12)
        return {{}, QStringLiteral("日期%1的月份 %2 不存在。").arg(quotedValue(original)).arg(month)};
    return {{}, QStringLiteral("日期%1不存在：%2年%3月没有%4日。").arg(quotedValue(original)).arg(year).arg(month).arg(day)};
}

// An absent seconds group reads as 0: "8:30" passes, while "24:00" and "8:60" fail.
bool validTime(const QString &time)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?$"));
    const auto m = form.match(time);
    return m.hasMatch() && m.captured(1).toInt() < 24 && m.captured(2).toInt() < 60 && m.captured(3).toInt() < 60;
}

} // namespace

QString halfWidth(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        // U+FF01 to U+FF5E shift down by 0xFEE0 onto U+0021 to U+007E, so １ becomes 1 and ，
        // becomes a comma.
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = QLatin1Char(' ');
        else if (u == 0x2212) // the typographic minus sign
            c = QLatin1Char('-');
    }
    return result;
}

QString controlCharacterProblem(const QString &text, bool multiLine)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // C0 controls, DEL and C1 controls; tab, line feed and carriage return pass only in a
        // multi-line field.
        const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f);
        if (!control || (multiLine && (u == u'\t' || u == u'\n' || u == u'\r')))
            continue;
        // The position counts code points, so a character outside the BMP before it counts once:
        // "东园\0" names character 3, U+0000.
        return QStringLiteral("第%1个字符是控制字符 U+%2，录入窗口不能输入，请删去")
            .arg(text.left(i).toUcs4().size() + 1)
            .arg(QString::number(uint(u), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return {};
}

bool fromSerial(double serial, DateSystem system, QDate *date, QTime *time)
{
    // Serial 0 passes here; callers that want a real day require 1 or more.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) // beyond 9999-12-31
        return false;
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    // A fraction within half a second of midnight rounds to 86400 and becomes 00:00:00 of the next
    // day.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // In the 1900 system, days below 60 count from 1899-12-31, so 1 is 1900-01-01. Days above 60
    // count from 1899-12-30, absorbing the phantom day, so 61 is 1900-03-01 and 45352 is
    // 2024-03-01.
    if (system == DateSystem::From1904) {
        *date = QDate(1904, 1, 1).addDays(days);
    } else {
        // Lotus took 1900 for a leap year and the 1900 system kept it: day 60 is a 29 February that never was.
        if (days == 60)
            return false;
        *date = (days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30)).addDays(days);
    }
    *time = QTime::fromMSecsSinceStartOfDay(int(seconds) * 1000);
    return true;
}

QDateTime fromSerial(double serial, DateSystem system)
{
    QDate date;
    QTime time;
    if (!fromSerial(serial, system, &date, &time))
        return {};
    return QDateTime(date, time);
}

DateResult date(const QString &original)
{
    const QString text = halfWidth(original).trimmed();
    if (text.isEmpty())
        return {{}, QStringLiteral("没有日期。")};

    // A time after the day is allowed and dropped: "2024-03-01 08:30:00", "2024-03-01T08:30".
    static const QRegularExpression split(QStringLiteral("^(\\S+?)(?:(?:\\s+|T)(\\S+))?$"));
    // The day is the first run of non-space characters, and a time may follow after spaces or a T.
    // A third token fails the match. A valid time is only checked, never kept.
    const auto parts = split.match(text);
    if (!parts.hasMatch())
        return {{}, QStringLiteral("无法识别的日期%1，请写成 2024-03-01 这样的形式。").arg(quotedValue(original))};
    const QString day = parts.captured(1);
    const QString time = parts.captured(2);
    if (!time.isEmpty() && !validTime(time))
        return {{}, QStringLiteral("日期%1后面的时间无法识别。").arg(quotedValue(original))};

    // The back-reference makes both separators alike: 2024/3/1 passes, but 2024-3/1 does not.
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression chinese(QStringLiteral("^(\\d{4})年(\\d{1,2})月(\\d{1,2})日?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    for (const QRegularExpression *form : {&separated, &chinese, &compact}) {
        const auto m = form->match(day);
        if (m.hasMatch()) {
            // The separated form has four groups, with its separator second, while the others have
            // three, so month and day are always the last two.
            const int last = m.lastCapturedIndex();
            return dateOf(m.captured(1).toInt(), m.captured(last - 1).toInt(), m.captured(last).toInt(), original);
        }
    }
    // A serial number a spreadsheet program showed as a number ("45352", "45352.5").
    static const QRegularExpression serial(QStringLiteral("^\\d{1,7}(\\.\\d+)?$"));
    // Reached only with no time and at most seven digits, since eight digits match compact above.
    // "45352" gives 2024-03-01, "60" gets its own reason, and "0.5" is below 1 and refused.
    if (time.isEmpty() && serial.match(day).hasMatch()) {
        const double value = QLocale::c().toDouble(day);
        if (value >= 1) {
            const QDateTime dt = fromSerial(value, DateSystem::From1900);
            if (dt.isValid())
                return {dt.date().toString(QStringLiteral("yyyy-MM-dd")), {}};
            if (std::floor(value) == 60)
                return {{}, QStringLiteral("日期%1是表格软件中的 1900-02-29，这一天不存在。").arg(quotedValue(original))};
        }
        return {{}, QStringLiteral("数字%1不是有效的日期。").arg(quotedValue(original))};
    }
    return {{}, QStringLiteral("无法识别的日期%1，请写成 2024-03-01 这样的形式。").arg(quotedValue(original))};
}

DateResult date(const Cell &cell, DateSystem system)
{
    switch (cell.type) {
    case CellType::Date:
    case CellType::DateTime:
        return {cell.date.toString(QStringLiteral("yyyy-MM-dd")), {}};
    case CellType::Number: {
        const QDateTime dt = fromSerial(cell.number, system);
        // Must be 1 or more, as for text, so a 1904 workbook's serial 0 is refused, and serial 60
        // gets the general reason.
        if (cell.number >= 1 && dt.isValid())
            return {dt.date().toString(QStringLiteral("yyyy-MM-dd")), {}};
        return {{}, QStringLiteral("数字%1不是有效的日期。").arg(quotedValue(cell.text))};
    }
    case CellType::Time:
        return {{}, QStringLiteral("%1只有时间，没有日期。").arg(quotedValue(cell.text))};
    case CellType::Boolean:
    case CellType::Error:
        return {{}, QStringLiteral("%1不是日期。").arg(quotedValue(cell.text))};
    case CellType::Text:
        break;
    }
    return date(cell.text);
}

NumberResult number(const QString &original, bool integer)
{
    const QString text = halfWidth(original).trimmed();
    if (text.isEmpty())
        return {0, QStringLiteral("没有数值。")};
    static const QRegularExpression plain(
        QStringLiteral("^[+-]?(?:\\d+|\\d{1,3}(?:,\\d{3})+)?(?:\\.\\d+)?(?:[eE][+-]?\\d{1,3})?$"));
    static const QRegularExpression anyDigit(QStringLiteral("\\d"));
    static const QRegularExpression leading(QStringLiteral("^[+-]?[\\d,]*\\.?\\d*"));
    // The plain pattern also matches texts without digits, such as "+" or "e5", so a digit must
    // exist and come before any e.
    const bool digitsBeforeExponent = text.indexOf(anyDigit) >= 0
                                      && (text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive) < 0
                                          || text.indexOf(anyDigit) < text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive));
    if (!plain.match(text).hasMatch() || !digitsBeforeExponent) {
        // The longest sign-digit-comma-point prefix sorts the reason. "12公斤" has head 12 and a
        // non-numeric rest, so it gets the unit reason. "12,34" is all head with a comma, so it
        // gets the misplaced separator reason. "1.2.3" leaves ".3" and is simply not a number.
        const auto m = leading.match(text);
        const QString head = m.captured(0);
        const QString rest = text.mid(m.capturedLength()).trimmed();
        if (head.contains(anyDigit) && !head.contains(QLatin1Char(',')) && !rest.isEmpty() && !rest[0].isDigit()
            && rest[0] != QLatin1Char('.') && rest[0] != QLatin1Char(','))
            return {0, QStringLiteral("%1后面带有单位或文字，请只填数字。").arg(quotedValue(original))};
        if (text.contains(QLatin1Char(',')) && head.size() == text.size())
            return {0, QStringLiteral("%1中的千位分隔符位置不对。").arg(quotedValue(original))};
        return {0, QStringLiteral("%1不是数字。").arg(quotedValue(original))};
    }
    QString digits = text;
    // Commas are dropped only after the pattern has accepted their placement: 1,234.50 reads as
    // 1234.5.
    digits.remove(QLatin1Char(','));
    const double value = Numbers::leadingNumber(digits);
    if (!std::isfinite(value))
        return {0, QStringLiteral("%1不是数字。").arg(quotedValue(original))};
    // 2.0 counts as whole; 2.5 is refused.
    if (integer && value != std::floor(value))
        return {0, QStringLiteral("%1应为整数。").arg(quotedValue(original))};
    return {value, {}};
}

NumberResult number(const Cell &cell, bool integer)
{
    switch (cell.type) {
    case CellType::Number:
        if (!std::isfinite(cell.number))
            return {0, QStringLiteral("%1不是数字。").arg(quotedValue(cell.text))};
        if (integer && cell.number != std::floor(cell.number))
            return {0, QStringLiteral("%1应为整数。").arg(quotedValue(cell.text))};
        return {cell.number, {}};
    case CellType::Date:
    case CellType::DateTime:
    // Date and time cells are refused even though they hold a serial number, so a date in a
    // quantity column is not read as a count of days.
    case CellType::Time:
        return {0, QStringLiteral("%1是日期或时间，不是数字。").arg(quotedValue(cell.text))};
    case CellType::Boolean:
    case CellType::Error:
        return {0, QStringLiteral("%1不是数字。").arg(quotedValue(cell.text))};
    case CellType::Text:
        break;
    }
    return number(cell.text, integer);
}

} // namespace Import::Values
