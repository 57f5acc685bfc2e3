#include "calcwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

struct KeypadButton {
    const char *key; // the caption, also what the calculator is fed
    const char *name;
    const char *tip;
    int row;
    int column;
    int columnSpan;
    enum Kind { Digit, Operator, Function, Memory, Equals } kind;
};

// The keypad, row by row.
const KeypadButton keypad[] = {
    {"MC", "btnMemoryClear", "清除存储器", 0, 0, 1, KeypadButton::Memory},
    {"MR", "btnMemoryRecall", "读取存储器", 0, 1, 1, KeypadButton::Memory},
    {"M+", "btnMemoryAdd", "把显示的数加到存储器", 0, 2, 1, KeypadButton::Memory},
    {"M−", "btnMemorySubtract", "从存储器减去显示的数", 0, 3, 1, KeypadButton::Memory},
    {"%", "btnPercent", "百分比 (%)", 1, 0, 1, KeypadButton::Function},
    {"CE", "btnClearEntry", "清除当前输入 (Delete)", 1, 1, 1, KeypadButton::Function},
    {"C", "btnClear", "全部清除 (Esc)", 1, 2, 1, KeypadButton::Function},
    {"⌫", "btnBackspace", "退格 (Backspace)", 1, 3, 1, KeypadButton::Function},
    {"7", "btn7", nullptr, 2, 0, 1, KeypadButton::Digit},
    {"8", "btn8", nullptr, 2, 1, 1, KeypadButton::Digit},
    {"9", "btn9", nullptr, 2, 2, 1, KeypadButton::Digit},
    {"÷", "btnDivide", "除 (/)", 2, 3, 1, KeypadButton::Operator},
    {"4", "btn4", nullptr, 3, 0, 1, KeypadButton::Digit},
    {"5", "btn5", nullptr, 3, 1, 1, KeypadButton::Digit},
    {"6", "btn6", nullptr, 3, 2, 1, KeypadButton::Digit},
    {"×", "btnMultiply", "乘 (*)", 3, 3, 1, KeypadButton::Operator},
    {"1", "btn1", nullptr, 4, 0, 1, KeypadButton::Digit},
    {"2", "btn2", nullptr, 4, 1, 1, KeypadButton::Digit},
    {"3", "btn3", nullptr, 4, 2, 1, KeypadButton::Digit},
    {"−", "btnSubtract", "减 (-)", 4, 3, 1, KeypadButton::Operator},
    {"±", "btnNegate", "正负号 (F9)", 5, 0, 1, KeypadButton::Function},
    {"0", "btn0", nullptr, 5, 1, 1, KeypadButton::Digit},
    {".", "btnPoint", "小数点", 5, 2, 1, KeypadButton::Digit},
    {"+", "btnAdd", "加 (+)", 5, 3, 1, KeypadButton::Operator},
    {"=", "btnEquals", "等于 (Enter)", 6, 0, 4, KeypadButton::Equals},
};

const char *styleFor(KeypadButton::Kind kind)
{
    switch (kind) {
    case KeypadButton::Digit: return "QPushButton { background: #ffffff; }";
    case KeypadButton::Operator: return "QPushButton { background: #e8eef7; color: #1c3f78; }";
    case KeypadButton::Function: return "QPushButton { background: #f1f1f1; color: #8a2a1a; }";
    case KeypadButton::Memory: return "QPushButton { background: #f1f1f1; color: #2a5a2a; }";
    case KeypadButton::Equals: return "QPushButton { background: #3a6fb5; color: white; font-weight: bold; }";
    }
    return "";
}

} // namespace

CalcWindow::CalcWindow(QWidget *parent)
    : QWidget(parent), m_display(new QLineEdit), m_expression(new QLabel), m_memory(new QLabel)
{
    setObjectName(QStringLiteral("CalcWindow"));
    setWindowTitle(QStringLiteral("简易计算器"));

    m_display->setObjectName(QStringLiteral("txtDisplay"));
    m_display->setReadOnly(true);
    m_display->setFocusPolicy(Qt::NoFocus);
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setAccessibleName(QStringLiteral("计算结果"));
    m_display->setContextMenuPolicy(Qt::NoContextMenu);
    m_display->setMinimumHeight(48);

    m_expression->setObjectName(QStringLiteral("lblExpression"));
    m_expression->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_expression->setStyleSheet(QStringLiteral("color: #666666;"));
    m_memory->setObjectName(QStringLiteral("lblMemory"));
    m_memory->setToolTip(QStringLiteral("存储器中有数"));
    m_memory->setStyleSheet(QStringLiteral("color: #2a5a2a; font-weight: bold;"));

    auto *grid = new QGridLayout(this);
    grid->setSpacing(4);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(m_memory, 0, 0);
    grid->addWidget(m_expression, 0, 1, 1, 3);
    grid->addWidget(m_display, 1, 0, 1, 4);
    for (const KeypadButton &entry : keypad) {
        auto *button = new QPushButton(QString::fromUtf8(entry.key));
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setFocusPolicy(Qt::NoFocus); // the keyboard goes to the window, not to a button
        button->setMinimumSize(56, 40);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setStyleSheet(QString::fromLatin1(styleFor(entry.kind)));
        if (entry.tip)
            button->setToolTip(QString::fromUtf8(entry.tip));
        const QString key = button->text();
        connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
        grid->addWidget(button, entry.row + 2, entry.column, 1, entry.columnSpan);
    }

    auto *copy = new QAction(QStringLiteral("复制"), this);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &CalcWindow::copyDisplay);
    auto *pasteAction = new QAction(QStringLiteral("粘贴"), this);
    pasteAction->setShortcut(QKeySequence::Paste);
    connect(pasteAction, &QAction::triggered, this, &CalcWindow::paste);
    addActions({copy, pasteAction});
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setFocusPolicy(Qt::StrongFocus);

    resize(320, 430);
    refresh();
}

QPushButton *CalcWindow::button(const QString &key) const
{
    for (QPushButton *candidate : findChildren<QPushButton *>())
        if (candidate->text() == key)
            return candidate;
    return nullptr;
}

void CalcWindow::press(const QString &key)
{
    m_calc.press(key);
    refresh();
}

void CalcWindow::refresh()
{
    // Long numbers (up to 15 digits with sign, point and exponent) get a smaller type so they fit.
    const QString text = m_calc.display();
    QFont font = m_display->font();
    font.setPointSize(text.size() > 14 ? 14 : 20);
    m_display->setFont(font);
    m_display->setText(text);
    m_expression->setText(m_calc.expression());
    m_memory->setText(m_calc.hasMemory() ? QStringLiteral("M") : QString());
}

void CalcWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: press(QStringLiteral("=")); return;
    case Qt::Key_Backspace: press(QStringLiteral("⌫")); return;
    case Qt::Key_Escape: press(QStringLiteral("C")); return;
    case Qt::Key_Delete: press(QStringLiteral("CE")); return;
    case Qt::Key_F9: press(QStringLiteral("±")); return;
    default: break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text != QLatin1String("C") && m_calc.press(text)) { // "C" only by button or Esc
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CalcWindow::copyDisplay()
{
    if (!m_calc.hasError())
        QApplication::clipboard()->setText(m_calc.display());
}

void CalcWindow::paste()
{
    // A pasted plain number is keyed in digit by digit, so it is held to the same limits as typing.
    static const QRegularExpression plainNumber(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString text = QApplication::clipboard()->text().trimmed();
    if (!plainNumber.match(text).hasMatch())
        return;
    m_calc.clearEntry();
    for (const QChar c : text)
        if (c != QLatin1Char('-'))
            m_calc.press(QString(c));
    if (text.startsWith(QLatin1Char('-')))
        m_calc.negate();
    refresh();
}
