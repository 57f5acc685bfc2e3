// Enter-to-Tab, record IDs and the proportional layout of resizable forms.
#include "shell/clock.h"
#include "shell/module1.h"
#include "shell/module4.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class TestFormUtils : public QObject {
    Q_OBJECT
private slots:
    // Clears the clock and random sources a test installed, so a fixed time or draw never carries
    // into the next test; the uniformity test relies on getting the real draw.
    void cleanup()
    {
        Clock::setSource({});
        RandomSource::setSource({});
    }

    // The ID is the clock's date and time as fourteen digits followed by the two-digit draw:
    // 2008-03-05 at 21:07:03 with a draw of 99 gives 20080305210703 then 99. The rows cover an
    // hour written 21 rather than 09, midnight zeros and both ends of the draw.
    void recordIdFromTheClock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<QString>("expected");
        QTest::newRow("morning, lowest suffix") << QTime(9, 7, 3) << 10 << "2008030509070310";
        QTest::newRow("evening, highest suffix") << QTime(21, 7, 3) << 99 << "2008030521070399";
        QTest::newRow("midnight") << QTime(0, 0, 0) << 42 << "2008030500000042";
    }
    void recordIdFromTheClock()
    {
        QFETCH(QTime, time);
        QFETCH(int, drawn);
        QFETCH(QString, expected);
        Clock::setSource([time] { return QDateTime(QDate(2008, 3, 5), time); });
        int askedLow = 0, askedHigh = 0;
        // The fake records the bounds it is asked for and returns the row's draw, so the test
        // checks the suffix and that the draw spans 10 to 99.
        RandomSource::setSource([&](int low, int high) {
            askedLow = low;
            askedHigh = high;
            return drawn;
        });
        QCOMPARE(Module1::NewRecordID(), expected);
        QCOMPARE(askedLow, 10);
        QCOMPARE(askedHigh, 99);
    }

    // With the real random source and a fixed clock, 18000 draws expect 200 for each of the 90
    // suffixes from 10 to 99.
    void recordIdSuffixIsUniformOverTenToNinetyNine()
    {
        Clock::setSource([] { return QDateTime(QDate(2008, 3, 5), QTime(21, 7, 3)); });
        QMap<int, int> counts;
        const int draws = 90 * 200;
        for (int i = 0; i < draws; ++i) {
            const QString id = Module1::NewRecordID();
            QCOMPARE(id.size(), 16);
            QVERIFY(id.startsWith(QStringLiteral("20080305210703")));
            ++counts[id.right(2).toInt()];
        }
        // Both ends are reached and, with 90 distinct keys between them, every value in between
        // appeared.
        QCOMPARE(counts.firstKey(), 10);
        QCOMPARE(counts.lastKey(), 99);
        QCOMPARE(counts.size(), 90);
        // 200 expected per value; a chi-square over 89 degrees of freedom stays far below 160 for a fair draw.
        double chi = 0;
        for (int c : counts)
            chi += (c - 200.0) * (c - 200.0) / 200.0;
        QVERIFY2(chi < 160, qPrintable(QString::number(chi)));
    }

    // Three fields get the Enter handler; the dialog also has a default button, which Enter in a
    // dialog would otherwise press.
    void enterMovesTheFocusOn()
    {
        QDialog form;
        auto *first = new QLineEdit(&form);
        auto *memo = new QPlainTextEdit(&form);
        auto *last = new QLineEdit(&form);
        auto *button = new QPushButton(QStringLiteral("确定"), &form);
        button->setDefault(true);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        first->move(0, 0);
        memo->move(0, 30);
        last->move(0, 120);
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(memo), static_cast<QWidget *>(last)})
            Module1::installEnterToTab(w);
        // The window must be active for setFocus and the simulated keys to reach the fields.
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        first->setFocus();

        QTest::keyClick(first, Qt::Key_A);
        QCOMPARE(first->text(), QStringLiteral("a"));
        QVERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Return);
        QVERIFY(memo->hasFocus());
        QCOMPARE(clicks, 0); // Enter moved on; it did not press the default button

        memo->insertPlainText(QStringLiteral("行一"));
        QTest::keyClick(memo, Qt::Key_Enter);
        QCOMPARE(memo->toPlainText(), QStringLiteral("行一\n")); // the line breaks, then the focus moves
        QVERIFY(last->hasFocus());

        // Called directly, other keys do nothing.
        Module1::EnterToTab(Qt::Key_Tab + 1);
        // Tab plus one is neither Enter nor Return, so the focus stays on the last field.
        QVERIFY(last->hasFocus());
        Module1::EnterToTab(Qt::Key_Return);
        QVERIFY(!last->hasFocus());
    }

    // Designed at 400 by 300 with the field at (20, 40, 100, 20) in its frame: at 600 by 450 both
    // ratios are 1.5, giving (30, 60, 150, 30); at 800 by 300 only x and width double, giving (40,
    // 40, 200, 20).
    void layoutScalesWithTheForm_data()
    {
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("one and a half") << QSize(600, 450) << QRect(30, 60, 150, 30);
        QTest::newRow("wider only") << QSize(800, 300) << QRect(40, 40, 200, 20);
        QTest::newRow("as designed") << QSize(400, 300) << QRect(20, 40, 100, 20);
    }
    void layoutScalesWithTheForm()
    {
        QFETCH(QSize, shown);
        QFETCH(QRect, expected);
        QWidget form;
        form.resize(400, 300);
        auto *frame = new QGroupBox(&form);
        frame->setGeometry(10, 10, 200, 100);
        auto *inside = new QLineEdit(frame);
        inside->setGeometry(20, 40, 100, 20);
        // Saving writes each child's geometry times 15 into "Tag" as four numbers each followed by
        // a space: (20, 40, 100, 20) becomes "300 600 1500 300 ".
        Module4::SaveControlLayout(&form);
        QCOMPARE(inside->property("Tag").toString(), QStringLiteral("300 600 1500 300 "));
        QCOMPARE(frame->property("Tag").toString(), QStringLiteral("150 150 3000 1500 "));

        form.resize(shown);
        // Scaling divides each number by 15 and multiplies by the new form size over the size at
        // saving, rounding each axis to a pixel.
        Module4::ScaleControlLayout(&form);
        QCOMPARE(inside->geometry(), expected);
        const double rx = shown.width() / 400.0, ry = shown.height() / 300.0;
        QCOMPARE(frame->geometry(), QRect(qRound(10 * rx), qRound(10 * ry), qRound(200 * rx), qRound(100 * ry)));
    }

    void tagIsReadNumberByNumber()
    {
        QWidget form;
        form.resize(400, 300);
        auto *a = new QLineEdit(&form);
        auto *b = new QLineEdit(&form);
        Module4::SaveControlLayout(&form);
        // Set after saving, so the result shows scaling reads the tag, not the widget: 1500 3000
        // 4500 6000 over 15 is 100 200 300 400, doubled at 800 by 600.
        a->setProperty("Tag", QStringLiteral("1500 3000 4500 6000 "));
        b->setProperty("Tag", QStringLiteral("1500 3000 4500 "));
        form.resize(800, 600);
        Module4::ScaleControlLayout(&form);
        QCOMPARE(a->geometry(), QRect(200, 400, 600, 800));
        QCOMPARE(b->geometry().topLeft(), QPoint(200, 400));
        QCOMPARE(b->width(), 600);
        QCOMPARE(b->height(), 0); // no fourth number: height 0
    }

    void eachFormScalesByItsOwnSize()
    {
        QWidget a, b;
        a.resize(400, 300);
        b.resize(800, 600);
        auto *inA = new QLineEdit(&a);
        inA->setGeometry(40, 30, 80, 20);
        new QLineEdit(&b);
        Module4::SaveControlLayout(&a);
        // Had scaling used the form saved last, a would get ratio 1 and stay put; its own 400 by
        // 300 doubles (40, 30, 80, 20) to (80, 60, 160, 40).
        Module4::SaveControlLayout(&b); // saved last, with another size
        a.resize(800, 600);
        Module4::ScaleControlLayout(&a);
        QCOMPARE(inA->geometry(), QRect(80, 60, 160, 40));
    }

    void nothingMovesBeforeTheLayoutIsSaved()
    {
        QWidget form;
        form.resize(400, 300);
        auto *c = new QLineEdit(&form);
        c->setGeometry(5, 6, 70, 20);
        form.resize(800, 600);
        Module4::ScaleControlLayout(&form);
        // No tag was saved, so the resize leaves the field where it was.
        QCOMPARE(c->geometry(), QRect(5, 6, 70, 20));
    }

    void layoutLeavesWidgetsOfALayoutAlone()
    {
        QWidget form;
        form.resize(400, 300);
        auto *layout = new QVBoxLayout(&form);
        auto *managed = new QLineEdit(&form);
        layout->addWidget(managed);
        Module4::SaveControlLayout(&form);
        // A widget managed by a layout is skipped by the save and gets no tag.
        QVERIFY(!managed->property("Tag").isValid());
    }
};

QTEST_MAIN(TestFormUtils)
#include "tst_formutils.moc"
