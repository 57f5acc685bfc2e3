// The date picker dialog and the way a date box opens it.
#include "data/dates.h"
#include "fakeui.h"
#include "shell/clock.h"
#include "shell/frmdate.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QToolButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Fixed "now" for every test; a box text that is empty, not a date, or outside the calendar falls
// back to this date.
const QDate Today(2026, 12, 12);
}

class TestDatePicker : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Fixes the time for each test, so the calendar's opening date is known.
        Clock::setSource([] { return QDateTime(Today, QTime(10, 0)); });
    }
    void cleanup()
    {
        // Clears the fixed source after each test, so it does not reach other code.
        Clock::setSource({});
    }

    void opensAtTheBoxDateOrToday_data()
    {
        // oriDate is the text handed to the picker; shown is the date the calendar must select.
        // Blanks around the text and one-digit month and day parts are accepted. An impossible day
        // such as 2025-02-30 falls back to Today, as non-date text does.
        QTest::addColumn<QString>("oriDate");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("empty box") << "" << Today;
        QTest::newRow("a date") << "2025-03-09" << QDate(2025, 3, 9);
        QTest::newRow("a date with blanks and one-digit parts") << " 2025-3-9 " << QDate(2025, 3, 9);
        QTest::newRow("not a date") << "下周一" << Today;
        QTest::newRow("impossible day") << "2025-02-30" << Today;
    }
    void opensAtTheBoxDateOrToday()
    {
        QFETCH(QString, oriDate);
        QFETCH(QDate, shown);
        frmDate picker;
        // OriDate must be set before initialise(), which reads it to choose the selected date.
        picker.OriDate = oriDate;
        picker.initialise();
        QCOMPARE(picker.calendar()->selectedDate(), shown);
        QCOMPARE(picker.windowTitle(), QStringLiteral("请双击选择日期"));
        QCOMPARE(picker.calendar()->objectName(), QStringLiteral("Calendar1"));
        // Closed without choosing: the hand-over text stays as it was.
        picker.show();
        picker.close();
        QCOMPARE(picker.OriDate, oriDate);
        // Closing by hand leaves the dialog Rejected.
        QCOMPARE(picker.result(), int(QDialog::Rejected));
    }

    // A screen reader can name every part of the calendar: the month buttons, the month and year, the days.
    void calendarPartsHaveAccessibleNames()
    {
        frmDate picker;
        picker.initialise();
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // Collects the object names of nameless parts for the failure message.
        QStringList unnamed;
        int parts = 0;
        for (QWidget *w : picker.calendar()->findChildren<QWidget *>()) {
            // Only visible buttons, spin boxes and item views count as calendar parts.
            const bool part = qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                              || qobject_cast<QAbstractItemView *>(w);
            if (!part || !w->isVisibleTo(&picker))
                continue;
            ++parts;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(w);
            if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << w->objectName();
        }
        // Requiring at least five parts keeps the check from passing when the search finds
        // nothing.
        QVERIFY(parts >= 5);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
        QCOMPARE(QAccessible::queryAccessibleInterface(picker.calendar())->text(QAccessible::Name),
                 QStringLiteral("日历"));
    }

    // The month and year buttons are named with the month and year they show, and follow the pages.
    void monthAndYearNamedAsShown_data()
    {
        // An invalid date means staying on the opening page, which shows December 2026 because the
        // clock says Today.
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("year");
        QTest::newRow("opening page") << QDate() << "月份：十二月" << "年份：2026";
        QTest::newRow("another month") << QDate(2026, 3, 1) << "月份：三月" << "年份：2026";
        QTest::newRow("another year") << QDate(1999, 12, 1) << "月份：十二月" << "年份：1999";
    }
    void monthAndYearNamedAsShown()
    {
        QFETCH(QDate, shown);
        QFETCH(QString, month);
        QFETCH(QString, year);
        const QLocale before;
        // The Chinese locale is the default only while the picker is built and is restored at
        // once, so the names come from the locale the picker took when it was constructed, and
        // later tests keep the old default.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        frmDate picker;
        QLocale::setDefault(before);
        picker.initialise();
        if (shown.isValid())
            picker.calendar()->setCurrentPage(shown.year(), shown.month());
        // Looks a part up by the object name QCalendarWidget gives it. A missing part yields an
        // empty string, so the compare fails instead of crashing.
        const auto name = [&](const char *part) {
            auto *w = picker.calendar()->findChild<QWidget *>(QString::fromLatin1(part));
            return w ? QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name) : QString();
        };
        QCOMPARE(name("qt_calendar_monthbutton"), month);
        QCOMPARE(name("qt_calendar_yearbutton"), year);
        // The arrows keep their names whatever the page.
        QCOMPARE(name("qt_calendar_prevmonth"), QStringLiteral("上个月"));
        QCOMPARE(name("qt_calendar_nextmonth"), QStringLiteral("下个月"));
    }

    void doubleClickReturnsTheDate_data()
    {
        QTest::addColumn<QString>("oriDate");
        QTest::addColumn<QDate>("clicked");
        // One row picks a date other than the handed-over text; the other picks the already
        // selected Today with an empty box.
        QTest::newRow("another date") << "2025-03-09" << QDate(2024, 11, 30);
        QTest::newRow("today, already selected") << "" << Today;
    }
    void doubleClickReturnsTheDate()
    {
        QFETCH(QString, oriDate);
        QFETCH(QDate, clicked);
        frmDate picker;
        picker.OriDate = oriDate;
        picker.initialise();
        picker.show();
        // Selecting the date and emitting activated() does what a double click does: the picker
        // writes Dates::toText(date) into OriDate, accepts and hides.
        picker.calendar()->setSelectedDate(clicked);
        emit picker.calendar()->activated(clicked);
        QCOMPARE(picker.OriDate, Dates::toText(clicked));
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QVERIFY(!picker.isVisible());
    }

    void realDoubleClickOnTheCalendar()
    {
        frmDate picker;
        picker.initialise();
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCalendarWidget *calendar = picker.calendar();
        // The day grid is the calendar's item view; its current cell is the selected date, which
        // is Today here.
        auto *view = calendar->findChild<QAbstractItemView *>();
        QVERIFY(view);
        const QModelIndex current = view->currentIndex();
        QVERIFY(current.isValid());
        const QPoint centre = view->visualRect(current).center();
        // A real double click at the centre of that cell must hand back Today's text.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(picker.OriDate, Dates::toText(Today));
    }

    void dateOutsideTheCalendarIsReported()
    {
        FakeUi ui;
        frmDate picker;
        // 1500-01-01 lies outside the calendar, so initialise() reports one critical message and
        // selects Today instead.
        picker.OriDate = QStringLiteral("1500-01-01");
        picker.initialise();
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.lastMessage().icon, Ui::Icon::Critical);
        QCOMPARE(picker.calendar()->selectedDate(), Today);
    }

    void dateBoxHandsOverAndKeepsTheFocusAway_data()
    {
        QTest::addColumn<bool>("combo");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("after");
        // "line, closed" queues no picked date, so the fake picker closes without a choice and the
        // box keeps its non-date text.
        QTest::newRow("line, chosen") << false << "" << "2026-01-02" << "2026-01-02";
        QTest::newRow("line, closed") << false << "不是日期" << "" << "不是日期";
        QTest::newRow("combo, chosen") << true << "2025-05-05" << "2026-01-02" << "2026-01-02";
    }
    void dateBoxHandsOverAndKeepsTheFocusAway()
    {
        QFETCH(bool, combo);
        QFETCH(QString, before);
        QFETCH(QString, picked);
        QFETCH(QString, after);
        FakeUi ui;
        // An answer is queued only when a date should be chosen.
        if (!picked.isEmpty())
            ui.pickedDates.enqueue(picked);
        QDialog form;
        QWidget *box = nullptr;
        if (combo) {
            auto *c = new QComboBox(&form);
            c->setEditable(true);
            box = c;
        } else {
            box = new QLineEdit(&form);
        }
        // A second field, moved below the box, that must receive the focus after the pick.
        auto *memo = new QLineEdit(&form);
        memo->move(0, 40);
        setDateBoxText(box, before);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QWidget *focusAtPick = nullptr;
        ui.onMessage = nullptr;
        // Takes the date box, the widget that gets the focus afterwards, and the screen position
        // for the picker. Exactly one pick must be recorded, carrying the box's old text and that
        // position.
        openDatePicker(box, memo, QPoint(100, 200));
        // Read right after the call, before anything else can move the focus.
        focusAtPick = QApplication::focusWidget();
        QCOMPARE(ui.datePicks.size(), 1);
        QCOMPARE(ui.datePicks[0].oriDate, before);
        QCOMPARE(ui.datePicks[0].position, QPoint(100, 200));
        QCOMPARE(dateBoxText(box), after);
        QCOMPARE(focusAtPick, memo);
    }
};

QTEST_MAIN(TestDatePicker)
#include "tst_datepicker.moc"
