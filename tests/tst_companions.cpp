// The companion programs started from the help menu: the calculator's arithmetic and keyboard, and that
// each of the three built programs starts and shows its window.

#include "calculator.h"
#include "calcwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

class TstCompanions : public QObject {
    Q_OBJECT
private slots:
    void arithmetic_data();
    void arithmetic();
    void keyboard_data();
    void keyboard();
    void memoryIndicatorFollowsTheMemory();
    void programStartsAndShowsItsWindow_data();
    void programStartsAndShowsItsWindow();
};

namespace {

const QString divideByZero = QStringLiteral("除数不能为零");
const QString outOfRange = QStringLiteral("结果超出范围");

// Keys separated by blanks, as captions of the buttons: "1 2 + 3 =".
void pressAll(Calculator &calc, const QString &keys)
{
    for (const QString &key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        QVERIFY2(calc.press(key), qPrintable(QStringLiteral("unknown key ") + key));
}

} // namespace

void TstCompanions::arithmetic_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");

    QTest::newRow("sum") << "2 + 3 =" << "5";
    QTest::newRow("chained in keyed order") << "2 + 3 × 4 =" << "20";
    QTest::newRow("long chain") << "2 + 3 × 4 − 5 ÷ 3 =" << "5";
    QTest::newRow("operator shows running result") << "2 + 3 ×" << "5";
    QTest::newRow("repeated equals repeats") << "2 + 3 = = =" << "11";
    QTest::newRow("result continues") << "2 + 3 = × 2 =" << "10";
    QTest::newRow("new number after result starts afresh") << "2 + 3 = 7 =" << "7";
    QTest::newRow("second operator replaces first") << "5 + × 2 =" << "10";
    QTest::newRow("operator then equals squares") << "5 × =" << "25";
    QTest::newRow("leading zeros dropped") << "0 0 7" << "7";
    QTest::newRow("one point only") << "1 . . 5" << "1.5";
    QTest::newRow("point first") << ". 5 + 1 =" << "1.5";
    QTest::newRow("no trailing zeros in result") << "1 . 5 0 × 2 =" << "3";
    QTest::newRow("decimal quarter") << "1 0 ÷ 4 =" << "2.5";
    QTest::newRow("decimal sum shown as keyed") << "0 . 1 + 0 . 2 =" << "0.3";
    QTest::newRow("result is the value shown") << "0 . 1 + 0 . 2 − 0 . 3 =" << "0";
    QTest::newRow("one third, 15 digits") << "1 ÷ 3 =" << "0.333333333333333";
    QTest::newRow("two thirds rounded") << "2 ÷ 3 =" << "0.666666666666667";
    QTest::newRow("15 digits kept when typing") << "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7" << "123456789012345";
    QTest::newRow("large product, 15 significant digits")
        << "9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 × =" << "9.99999999999998e+29";
    QTest::newRow("negative result") << "3 − 5 =" << "-2";
    QTest::newRow("divide by zero") << "5 ÷ 0 =" << divideByZero;
    QTest::newRow("zero by zero") << "0 ÷ 0 =" << divideByZero;
    QTest::newRow("divide by zero in a chain") << "8 ÷ 0 +" << divideByZero;
    QTest::newRow("operators ignored while in error") << "5 ÷ 0 = + ×" << divideByZero;
    QTest::newRow("digit after error starts afresh") << "5 ÷ 0 = 7 + 1 =" << "8";
    QTest::newRow("C after error") << "5 ÷ 0 = C" << "0";
    QTest::newRow("CE after error") << "5 ÷ 0 = CE" << "0";
    QTest::newRow("out of range")
        << "9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 × = = = = = = = = = = = = = = = = = = = = = = =" << outOfRange;
    QTest::newRow("percent of the first number") << "2 0 0 + 1 0 % =" << "220";
    QTest::newRow("percent after minus") << "2 0 0 − 1 0 % =" << "180";
    QTest::newRow("percent as a factor") << "5 0 × 1 0 % =" << "5";
    QTest::newRow("percent alone") << "5 0 %" << "0.5";
    QTest::newRow("negate while typing") << "5 ± + 3 =" << "-2";
    QTest::newRow("negate twice") << "5 ± ±" << "5";
    QTest::newRow("negate zero stays zero") << "±" << "0";
    QTest::newRow("negate a result") << "2 + 3 = ± − 1 =" << "-6";
    QTest::newRow("backspace") << "1 2 3 ⌫" << "12";
    QTest::newRow("backspace to zero") << "1 ⌫" << "0";
    QTest::newRow("backspace of negative") << "5 ± ⌫" << "0";
    QTest::newRow("backspace leaves a result") << "2 + 3 = ⌫" << "5";
    QTest::newRow("CE keeps the pending sum") << "2 + 5 CE 3 =" << "5";
    QTest::newRow("C clears the pending sum") << "2 + 5 C 3 =" << "3";
    QTest::newRow("memory sums") << "5 M+ 3 M+ C MR" << "8";
    QTest::newRow("memory subtracts") << "5 M+ 2 M− MR" << "3";
    QTest::newRow("memory survives C") << "4 M+ C 1 + MR =" << "5";
    QTest::newRow("memory clear") << "5 M+ MC MR" << "0";
    QTest::newRow("recall as an operand") << "5 M+ C 2 × MR =" << "10";
    QTest::newRow("typing after M+ starts afresh") << "5 M+ 3" << "3";
    QTest::newRow("keyboard symbols") << "6 * 7 - 2 / 4 =" << "10";
}

void TstCompanions::arithmetic()
{
    QFETCH(QString, keys);
    QFETCH(QString, display);
    Calculator calc;
    pressAll(calc, keys);
    QCOMPARE(calc.display(), display);
    QCOMPARE(calc.hasError(), display == divideByZero || display == outOfRange);
}

void TstCompanions::keyboard_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys"); // pressed after the text
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("expression");

    QTest::newRow("typed sum, Enter") << "12*3" << QList<int>{Qt::Key_Return} << "36" << "";
    QTest::newRow("keypad Enter") << "7-9" << QList<int>{Qt::Key_Enter} << "-2" << "";
    QTest::newRow("equals sign") << "1.5+1=" << QList<int>{} << "2.5" << "";
    QTest::newRow("pending operation shown") << "12*" << QList<int>{} << "12" << "12 ×";
    QTest::newRow("Backspace") << "123" << QList<int>{Qt::Key_Backspace} << "12" << "";
    QTest::newRow("Escape clears all") << "8+4" << QList<int>{Qt::Key_Escape} << "0" << "";
    QTest::newRow("Delete clears the entry") << "8+4" << QList<int>{Qt::Key_Delete} << "0" << "8 +";
    QTest::newRow("F9 negates") << "6" << QList<int>{Qt::Key_F9} << "-6" << "";
    QTest::newRow("division by zero") << "7/0" << QList<int>{Qt::Key_Return} << divideByZero << "";
    QTest::newRow("letters ignored") << "4abc+1" << QList<int>{Qt::Key_Return} << "5" << "";
}

void TstCompanions::keyboard()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(QString, display);
    QFETCH(QString, expression);

    CalcWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::keyClicks(&window, typed);
    for (int key : keys)
        QTest::keyClick(&window, Qt::Key(key));
    auto *shown = window.findChild<QLineEdit *>(QStringLiteral("txtDisplay"));
    auto *pending = window.findChild<QLabel *>(QStringLiteral("lblExpression"));
    QVERIFY(shown && pending);
    QCOMPARE(shown->text(), display);
    QCOMPARE(pending->text(), expression);
}

void TstCompanions::memoryIndicatorFollowsTheMemory()
{
    CalcWindow window;
    window.show();
    auto *memory = window.findChild<QLabel *>(QStringLiteral("lblMemory"));
    QVERIFY(memory);
    QCOMPARE(memory->text(), QString());
    for (const char *key : {"9", "M+", "C", "3", "×", "MR", "="})
        QTest::mouseClick(window.button(QString::fromUtf8(key)), Qt::LeftButton);
    QCOMPARE(memory->text(), QStringLiteral("M"));
    QCOMPARE(window.calculator().display(), QStringLiteral("27"));
    QTest::mouseClick(window.button(QStringLiteral("MC")), Qt::LeftButton);
    QCOMPARE(memory->text(), QString());
}

void TstCompanions::programStartsAndShowsItsWindow_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");

    QTest::newRow("help") << "Help.exe" << "HelpWindow" << "岚杉果园管理软件 帮助";
    QTest::newRow("calculator") << "calc.exe" << "CalcWindow" << "简易计算器";
    QTest::newRow("cultivation") << "果树栽培技术.exe" << "CultivationWindow" << "果树栽培技术";
}

void TstCompanions::programStartsAndShowsItsWindow()
{
    QFETCH(QString, program);
    QFETCH(QString, window);
    QFETCH(QString, title);

    const QString folder = qEnvironmentVariable("ZEMVAR_PROGRAM_DIR");
    QVERIFY2(!folder.isEmpty(), "ZEMVAR_PROGRAM_DIR names the folder of the built programs");
    const QString path = QDir(folder).filePath(program);
    QVERIFY2(QFileInfo(path).isExecutable(), qPrintable(path + QStringLiteral(" is not built")));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(path, {QStringLiteral("--quit-after-show")});
    QVERIFY2(process.waitForFinished(60000), "the program did not end after showing its window");
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(!out.contains(QStringLiteral("problem:")), qPrintable(out));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines = out.split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("window: ") + window), qPrintable(out + err));
    QVERIFY2(lines.contains(QStringLiteral("title: ") + title), qPrintable(out + err));
    QVERIFY2(lines.contains(QStringLiteral("shown: yes")), qPrintable(out + err));
}

QTEST_MAIN(TstCompanions)
#include "tst_companions.moc"
