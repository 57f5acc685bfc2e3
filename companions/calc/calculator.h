#pragma once

#include <QString>

// The arithmetic of the calculator, apart from its window. It works like a pocket calculator: operations
// are carried out in the order they are keyed ("2 + 3 × 4 =" gives 20), "=" pressed again repeats the last
// operation, and every result is kept as it is shown, rounded to 15 significant digits (so 0.1 + 0.2 − 0.3
// gives 0). A division by zero or a result out of range puts the calculator into an error state that shows
// a message; the next digit, C or CE leaves it.
class Calculator {
public:
    enum class Op { None, Add, Subtract, Multiply, Divide };

    static constexpr int MaxDigits = 15;

    void digit(int value); // 0 to 9
    void point();
    void setOperator(Op op);
    void equals();
    void clear();      // C: everything but the memory
    void clearEntry(); // CE: the number being keyed
    void backspace();
    void percent();
    void negate(); // ±

    void memoryClear();
    void memoryRecall();
    void memoryAdd();
    void memorySubtract();

    // Feeds a key text: digits, ".", "+", "-", "*", "/", "=", "%", and the button captions
    // "×", "÷", "−", "±", "C", "CE", "MC", "MR", "M+", "M−". Returns false for a text it does not know.
    bool press(const QString &key);

    QString display() const;    // the number or the error text
    QString expression() const; // the pending part, e.g. "12 ×"
    bool hasError() const { return !m_error.isEmpty(); }
    bool hasMemory() const { return m_memory != 0.0; }
    double value() const;

    static QString format(double value); // at most 15 significant digits, no trailing zeros
    static QString symbol(Op op);

private:
    void beginEntry();
    bool apply(double left, Op op, double right, double *result);
    void showResult(double result);
    void fail(const QString &text);
    void addToMemory(Op op);

    QString m_entry = QStringLiteral("0"); // the display text
    bool m_typing = false;                 // m_entry is being keyed (else it is a result)
    double m_accumulator = 0.0;
    Op m_pending = Op::None;
    bool m_operandKeyed = false; // a number was keyed or recalled since the operator
    Op m_lastOp = Op::None;      // for repeated "="
    double m_lastOperand = 0.0;
    double m_memory = 0.0;
    QString m_error;
};
