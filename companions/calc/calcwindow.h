#pragma once

#include "calculator.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The calculator's window: a display and a block of buttons; every key of the keyboard that has a button
// works too (digits, . + - * / = Enter, Backspace, Esc for C, Delete for CE, % and F9 for ±).
class CalcWindow : public QWidget {
    Q_OBJECT
public:
    explicit CalcWindow(QWidget *parent = nullptr);

    const Calculator &calculator() const { return m_calc; }
    QPushButton *button(const QString &key) const; // by the caption, e.g. "7", "÷", "M+"

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void press(const QString &key);
    void refresh();
    void copyDisplay();
    void paste();

    Calculator m_calc;
    QLineEdit *m_display;
    QLabel *m_expression;
    QLabel *m_memory;
};
