#include "calculator.h"


#include <QHash>
#include <QLocale>
#include <cmath>

namespace {

double parse(const QString &text)
{
    return QLocale::c().toDouble(text);
}

int significantDigits(const QString &entry)
{
    int count = 0;
    bool leading = true;
    for (const QChar c : entry) {
        if (!c.isDigit())
            continue;
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++count;
    }
    return count;
}

} // namespace

QString Calculator::format(double value)
{
    // A calculator's display shows very large and very small results with an exponent, as calculators do.
    return value == 0.0 ? QStringLiteral("0") : QString::number(value, 'g', 15);
}

QString Calculator::symbol(Op op)
{
    switch (op) {
    case Op::Add: return QStringLiteral("+");
    case Op::Subtract: return QStringLiteral("−");
    case Op::Multiply: return QStringLiteral("×");
    case Op::Divide: return QStringLiteral("÷");
    case Op::None: break;
    }
    return {};
}

double Calculator::value() const
{
    return hasError() ? 0.0 : parse(m_entry);
}

QString Calculator::display() const
{
    return hasError() ? m_error : m_entry;
}

QString Calculator::expression() const
{
    if (hasError() || m_pending == Op::None)
        return {};
    return format(m_accumulator) + QLatin1Char(' ') + symbol(m_pending);
}

void Calculator::beginEntry()
{
    if (hasError())
        clear();
    if (!m_typing) {
        m_entry = QStringLiteral("0");
        m_typing = true;
        if (m_pending == Op::None)
            m_lastOp = Op::None; // a fresh calculation: "=" no longer repeats the old one
    }
    m_operandKeyed = true;
}

void Calculator::digit(int value)
{
    if (value < 0 || value > 9)
        return;
    beginEntry();
    if (significantDigits(m_entry) >= MaxDigits)
        return;
    const QChar c = QLatin1Char(char('0' + value));
    if (m_entry == QLatin1String("0"))
        m_entry = c;
    else if (m_entry == QLatin1String("-0"))
        m_entry = QLatin1Char('-') + c;
    else
        m_entry += c;
}

void Calculator::point()
{
    beginEntry();
    if (!m_entry.contains(QLatin1Char('.')))
        m_entry += QLatin1Char('.');
}

bool Calculator::apply(double left, Op op, double right, double *result)
{
    switch (op) {
    case Op::Add: *result = left + right; break;
    case Op::Subtract: *result = left - right; break;
    case Op::Multiply: *result = left * right; break;
    case Op::Divide:
        if (right == 0.0) {
            fail(QStringLiteral("除数不能为零"));
            return false;
        }
        *result = left / right;
        break;
    case Op::None: *result = right; break;
    }
    if (!std::isfinite(*result)) {
        fail(QStringLiteral("结果超出范围"));
        return false;
    }
    // Keep the result exactly as shown, so that what the user sees is what is computed with.
    *result = parse(format(*result));
    return true;
}

void Calculator::showResult(double result)
{
    m_entry = format(result);
    m_typing = false;
}

void Calculator::fail(const QString &text)
{
    m_error = text;
    m_pending = Op::None;
    m_lastOp = Op::None;
    m_typing = false;
    m_operandKeyed = false;
    m_accumulator = 0.0;
    m_entry = QStringLiteral("0");
}

void Calculator::setOperator(Op op)
{
    if (hasError() || op == Op::None)
        return;
    if (m_pending != Op::None && m_operandKeyed) {
        double result = 0.0;
        if (!apply(m_accumulator, m_pending, value(), &result))
            return;
        m_accumulator = result;
        showResult(result);
    } else if (m_pending == Op::None) {
        m_accumulator = value();
        showResult(m_accumulator);
    }
    // An operator right after another one replaces it.
    m_pending = op;
    m_operandKeyed = false;
    m_typing = false;
}

void Calculator::equals()
{
    if (hasError())
        return;
    double left = 0.0;
    Op op = Op::None;
    double right = 0.0;
    if (m_pending != Op::None) {
        left = m_accumulator;
        op = m_pending;
        right = m_operandKeyed ? value() : m_accumulator; // "5 × =" squares, as pocket calculators do
    } else if (m_lastOp != Op::None) {
        left = value();
        op = m_lastOp;
        right = m_lastOperand;
    } else {
        showResult(value());
        return;
    }
    double result = 0.0;
    if (!apply(left, op, right, &result))
        return;
    m_lastOp = op;
    m_lastOperand = right;
    m_pending = Op::None;
    m_operandKeyed = false;
    m_accumulator = result;
    showResult(result);
}

void Calculator::clear()
{
    const double memory = m_memory;
    *this = Calculator();
    m_memory = memory;
}

void Calculator::clearEntry()
{
    if (hasError()) {
        clear();
        return;
    }
    m_entry = QStringLiteral("0");
    m_typing = true;
    m_operandKeyed = true;
}

void Calculator::backspace()
{
    if (hasError() || !m_typing)
        return;
    m_entry.chop(1);
    if (m_entry.isEmpty() || m_entry == QLatin1String("-"))
        m_entry = QStringLiteral("0");
}

void Calculator::percent()
{
    if (hasError())
        return;
    // With + or − pending, x% is that share of the first number ("200 + 10 %" gives 20); otherwise x / 100.
    const double base = (m_pending == Op::Add || m_pending == Op::Subtract) ? m_accumulator / 100.0 : 0.01;
    double result = 0.0;
    if (!apply(base, Op::Multiply, value(), &result))
        return;
    showResult(result);
    m_operandKeyed = true;
}

void Calculator::negate()
{
    if (hasError())
        return;
    if (m_typing) {
        if (m_entry.startsWith(QLatin1Char('-')))
            m_entry.remove(0, 1);
        else if (parse(m_entry) != 0.0)
            m_entry.prepend(QLatin1Char('-'));
        return;
    }
    showResult(-value());
    if (m_pending == Op::None)
        m_accumulator = value();
    else
        m_operandKeyed = true;
}

void Calculator::memoryClear()
{
    m_memory = 0.0;
}

void Calculator::memoryRecall()
{
    if (hasError())
        clear();
    showResult(m_memory);
    m_operandKeyed = true;
}

void Calculator::memoryAdd()
{
    addToMemory(Op::Add);
}

void Calculator::memorySubtract()
{
    addToMemory(Op::Subtract);
}

void Calculator::addToMemory(Op op)
{
    if (hasError())
        return;
    double result = 0.0;
    if (apply(m_memory, op, value(), &result))
        m_memory = result;
    m_typing = false;
}

bool Calculator::press(const QString &key)
{
    if (key.size() == 1 && key.at(0).isDigit() && key.at(0).unicode() < 128) {
        digit(key.at(0).unicode() - '0');
        return true;
    }
    static const QHash<QString, void (Calculator::*)()> actions = {
        {QStringLiteral("."), &Calculator::point},        {QStringLiteral(","), &Calculator::point},
        {QStringLiteral("="), &Calculator::equals},       {QStringLiteral("%"), &Calculator::percent},
        {QStringLiteral("±"), &Calculator::negate},       {QStringLiteral("C"), &Calculator::clear},
        {QStringLiteral("CE"), &Calculator::clearEntry},  {QStringLiteral("MC"), &Calculator::memoryClear},
        {QStringLiteral("MR"), &Calculator::memoryRecall}, {QStringLiteral("M+"), &Calculator::memoryAdd},
        {QStringLiteral("M−"), &Calculator::memorySubtract}, {QStringLiteral("M-"), &Calculator::memorySubtract},
        {QStringLiteral("⌫"), &Calculator::backspace},
    };
    static const QHash<QString, Op> operators = {
        {QStringLiteral("+"), Op::Add},      {QStringLiteral("-"), Op::Subtract}, {QStringLiteral("−"), Op::Subtract},
        {QStringLiteral("*"), Op::Multiply}, {QStringLiteral("×"), Op::Multiply}, {QStringLiteral("/"), Op::Divide},
        {QStringLiteral("÷"), Op::Divide},
    };
    if (const auto action = actions.value(key)) {
        (this->*action)();
        return true;
    }
    if (operators.contains(key)) {
        setOperator(operators.value(key));
        return true;
    }
    return false;
}
