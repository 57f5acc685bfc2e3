// The four statistics forms: browse with totals, the statistics report's rows and messages, and the
// export to a workbook read back with openpyxl.
#include "data/recordnotices.h"
#include "data/schema.h"
#include "data/statskinds.h"
#include "fakeui.h"
#include "testdatabase.h"
#include "reports/dataenvironment.h"
#include "reports/statisticsforms.h"
#include "shell/clock.h"
#include "shell/frmmain.h"
#include "stats/statsform.h"
#include "stats/statsgridmodel.h"

#include <QDateEdit>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

// Drives each statistics form (StatsForm, one per Kind) against a fresh TestDatabase, with FakeUi
// answering file dialogs, questions and dialogs from queues and recording every message. Each case
// inserts the fixture records, builds a form, clicks an option, fills the query box or date
// pickers, then clicks Command1 to browse, Command2 to run the report, or cmdPath and cmdOK to
// export. Results are read from the grid model, the total labels, FakeUi's messages, and a
// workbook that a Python openpyxl script reads back as JSON. The clock is pinned in init so the
// form's default date range is known. Registering Kind as a metatype lets it serve as a QTest data
// column.
Q_DECLARE_METATYPE(Kind)

using namespace StatsKinds;

namespace {

// Record C's end date is 2026-11-13 and D's date is 2026-12-13, the two ends of the default range,
// so the range cases show whether both ends are included.
const QDate Today(2026, 12, 13); // the default range is 2026-11-13 … 2026-12-13

// The fixture's records, the letter kept in the memo column. t1 … t3 go to the columns of the text
// options in order (other work has two), date to the date of the date option (other work: start date).
struct Record {
    // The letter identifies a record in every result: it is stored in the memo column and read
    // back by letters(). endDate is written only for QT, to qtenddate.
    QString letter, t1, t2, t3, date, endDate;
    // sum1 and sum2 fill the first and second sum totals; C and D leave them as invalid QVariants,
    // so their sums are empty and should count as 0.
    QVariant sum1, sum2;
};
// Ascending by date the records are C (10-01), B (11-20), A (12-01), D (12-13), hence "CBAD".
// Within the default range, newest first, they are "DAB". "尿素" is part of A, B and D's first text
// but the start only of B and D's. Only B holds the literal "%_", and only D's third text holds a
// quote.
const QList<Record> Records{
    {"A", "红星尿素", "无机肥料", "山东", "2026-12-01", "2026-12-03", 10, 100},
    {"B", "尿素50%_特", "有机肥料", "河北", "2026-11-20", "2026-11-25", 5, 50.5},
    {"C", "复合肥", "有机肥料", "山东寿光", "2026-10-01", "2026-11-13", {}, {}},
    {"D", "尿素500", "微生物肥料", "O'Brien", "2026-12-13", {}, {}, {}},
};

// The memo column is the lower-cased kind code plus "memo"; for FL that is flmemo, the column
// browseFollowsRecordChanges deletes by.
QString memoColumn(Kind kind)
{
    // kindCode() is lower-cased before the suffix is added; there is no other step.
    return kindCode(kind).toLower() + QStringLiteral("memo");
}

// QT's date option for these cases is 3, its start date, since option 4 is its end date; every
// other form's date option is 4.
int dateOption(Kind kind)
{
    return kind == Kind::QT ? 3 : 4;
}

} // namespace

class TestStats : public QObject {
    Q_OBJECT
private:
    // Recreated in init for every case. Queued file names and answers are consumed in click order,
    // so they must be queued before the click that asks for them.
    std::unique_ptr<FakeUi> ui;
    // A fresh database per case; its folder() is also where exported workbooks are written.
    std::unique_ptr<TestDatabase> db;
    // Source of unique record ids; reset in init so ids restart at 1 in each case.
    int nextId = 0;

    // Needed wherever a case checks isVisible() or the focus widget, because neither holds for a
    // form that was never shown and activated.
    static void showActive(QWidget *form)
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
    }
    // Gives an empty name when no widget in the form has focus, so a comparison fails instead of
    // crashing.
    static QString focusName(QWidget *form)
    {
        return form->focusWidget() ? form->focusWidget()->objectName() : QString();
    }

    // Builds one value per schema column, placed by Schema::position, so the insert works whatever
    // the column order. Columns not set here stay invalid QVariants. Non-date options take t1, t2
    // and t3 in the order d.options lists them, so QT, with two text options, never uses t3.
    void addRecord(Kind kind, const Record &r)
    {
        const Description &d = describe(kind);
        const QStringList columns = Schema::columnNames(d.table);
        QVariantList values(columns.size());
        const auto put = [&](const QString &column, const QVariant &value) {
            values[Schema::position(d.table, column)] = value;
        };
        // The id is "20261213" plus the counter padded to eight digits; the third record inserted
        // gets 2026121300000003.
        put(columns.first(), QStringLiteral("20261213%1").arg(++nextId, 8, 10, QLatin1Char('0')));
        const QStringList texts{r.t1, r.t2, r.t3};
        int t = 0;
        // texts[t++] assumes no form has more than three non-date options.
        for (const Option &o : d.options) {
            if (!o.isDate)
                put(o.column, texts[t++]);
        }
        // The chosen date option's column gets the record's date; for QT that is the start date,
        // and the end date follows separately.
        put(d.option(dateOption(kind))->column, r.date);
        if (kind == Kind::QT)
            put(QStringLiteral("qtenddate"), r.endDate);
        // NY records also get "瓶" in nydw; no other kind has that column set.
        if (kind == Kind::NY)
            put(QStringLiteral("nydw"), QStringLiteral("瓶"));
        // totals[0] is the count label, as browse_data's totals column shows, so the sums are
        // totals[1] and, where present, totals[2].
        put(d.totals[1].column, r.sum1);
        if (d.totals.size() > 2)
            put(d.totals[2].column, r.sum2);
        put(memoColumn(kind), r.letter);
        // One "?" per column, matching the positional values list bound in exec.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        db->exec(QStringLiteral("insert into %1 values (%2)").arg(d.table, marks.join(',')), values);
    }

    void addRecords(Kind kind)
    {
        for (const Record &r : Records)
            addRecord(kind, r);
    }

    // Concatenates the memo letters in row order, so a result like "BAD" checks both which records
    // came back and their order.
    static QString letters(Kind kind, const RecordSet &rows)
    {
        const int memo = Schema::position(describe(kind).table, memoColumn(kind));
        QString found;
        for (int r = 0; r < rows.RecordCount(); ++r)
            found += rows.text(r, memo);
        return found;
    }
    // Reads the grid model at the memo's schema position, so it relies on the model's columns
    // following the table's column order.
    static QString letters(Kind kind, const StatsGridModel *rows)
    {
        const int memo = Schema::position(describe(kind).table, memoColumn(kind));
        QString found;
        for (int r = 0; r < rows->rowCount(); ++r)
            found += rows->value(r, memo).toString();
        return found;
    }

    // Collects only the labels the form has, so a form with fewer total labels yields a shorter
    // list, which must still equal the captions of d.totals.
    static QStringList labelTexts(StatsForm &form)
    {
        QStringList texts;
        for (const char *name : {"Label5", "Label6", "Label7"})
            if (auto *label = form.findChild<QLabel *>(QLatin1String(name)))
                texts << label->text();
        return texts;
    }

    // Option 0 means leave every option unchosen; the "no option" cases use it.
    static void choose(StatsForm &form, int option)
    {
        if (option > 0)
            form.option(option)->click();
    }

    // The workbook as openpyxl reads it.
    static QJsonObject readBack(const QString &path)
    {
        // Runs readback.py with the workbook path. A timeout after 120 s or a nonzero exit aborts
        // the whole run through qFatal, with the script's error text; otherwise stdout is parsed
        // as one JSON object.
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ZEMVAR_TESTS_DIR "/stats/readback.py"), path});
        if (!python.waitForFinished(120000) || python.exitCode() != 0)
            qFatal("openpyxl could not read %s: %s", qPrintable(path), python.readAllStandardError().constData());
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }

    // Exports through the form to path; the last question is answered with answer.
    void exportTo(StatsForm &form, const QString &path, QMessageBox::StandardButton answer = QMessageBox::Cancel)
    {
        ui->fileNames.enqueue(path);
        form.cmdPath->click();
        ui->answers.enqueue(answer);
        form.cmdOK->click();
    }

private slots:
    void init()
    {
        ui = std::make_unique<FakeUi>();
        db = std::make_unique<TestDatabase>();
        // Every form reads the time through Clock, so the default range is always 2026-11-13 to
        // 2026-12-13.
        Clock::setSource([] { return QDateTime(Today, QTime(9, 30)); });
        nextId = 0;
    }
    // The database is released before the fake UI.
    void cleanup()
    {
        db.reset();
        ui.reset();
    }

    // One row per kind, named after the form so failures show which form broke.
    void opensWithEveryRowInDateOrder_data()
    {
        QTest::addColumn<Kind>("kind");
        for (Kind kind : kinds())
            QTest::newRow(qPrintable(describe(kind).formName)) << kind;
    }
    // Without any click the grid holds all four records in ascending date order, C included even
    // though it lies before the default range.
    void opensWithEveryRowInDateOrder()
    {
        QFETCH(Kind, kind);
        addRecords(kind);
        StatsForm form(kind);
        const Description &d = form.description();
        QCOMPARE(form.objectName(), d.formName);
        QCOMPARE(form.windowTitle(), d.caption);
        QCOMPARE(letters(kind, form.gridModel()), QStringLiteral("CBAD"));
        QCOMPARE(form.DTPicker1->date(), Today.addDays(-30));
        QCOMPARE(form.DTPicker2->date(), Today);
        QVERIFY(form.DTPicker1->calendarPopup());
        QVERIFY(form.textFilePath->isReadOnly());
        QStringList captions;
        for (const TotalLabel &t : d.totals)
            captions << t.caption;
        QCOMPARE(labelTexts(form), captions);
        QCOMPARE(form.gridModel()->columnCount(), d.gridColumns.size());
        QCOMPARE(form.gridModel()->headerData(0, Qt::Horizontal).toString(), d.gridColumns[0].caption);
        // QT starts with only Text1 shown; Text2 appears only for a date option, as queryBoxHints
        // checks.
        if (kind == Kind::QT) {
            QVERIFY(!form.Text1->isHidden());
            QVERIFY(form.Text2->isHidden());
        }
        // The tester checks the model's consistency at once and keeps checking while it exists.
        QAbstractItemModelTester tester(form.gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // The box the statistics report reads tells the form of a date while a date option is chosen, on every
    // form alike; a text option's box shows no date hint.
    void queryBoxHints_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("hint");
        const QString dateHint = QStringLiteral("日期的开头，如 2024-03");
        for (Kind kind : {Kind::FL, Kind::NY, Kind::SR}) {
            const QString form = describe(kind).formName;
            QTest::newRow(qPrintable(form + " date option")) << kind << QList<int>{4} << "Text1" << dateHint;
            QTest::newRow(qPrintable(form + " name option")) << kind << QList<int>{1} << "Text1" << QString();
            QTest::newRow(qPrintable(form + " back to a name")) << kind << QList<int>{4, 2} << "Text1" << QString();
        }
        QTest::newRow("frmQTTJB start date") << Kind::QT << QList<int>{3} << "Text2" << dateHint;
        QTest::newRow("frmQTTJB end date") << Kind::QT << QList<int>{4} << "Text2" << dateHint;
        QTest::newRow("frmQTTJB work name") << Kind::QT << QList<int>{3, 1} << "Text1" << QString();
    }
    // The form must be shown, because the chosen box is required to be visible.
    void queryBoxHints()
    {
        QFETCH(Kind, kind);
        QFETCH(QList<int>, clicks);
        QFETCH(QString, box);
        QFETCH(QString, hint);
        StatsForm form(kind);
        showActive(&form);
        for (int option : clicks)
            choose(form, option);
        auto *shown = form.findChild<QLineEdit *>(box);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->placeholderText(), hint);
        QCOMPARE(shown->toolTip(), hint);
    }

    // Example for " 尿素 ": the spaces are trimmed, A, B and D match, ordered by date as BAD; the
    // first sums are 10 + 5 + empty = 15, the second 100 + 50.5 = 150.5. The date-range rows
    // return BAD because C's 10-01 falls before the pickers' 11-13; the query text plays no part
    // there.
    void browse_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("totals"); // count, first sum, second sum

        for (Kind kind : kinds()) {
            const QString form = describe(kind).formName;
            const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(form + QLatin1Char(' ') + name)) << kind; };
            row("contains, date order") << 1 << QStringLiteral(" 尿素 ") << "BAD" << QStringList{"3", "15", "150.5"};
            row("percent and underscore literal") << 1 << QStringLiteral("%_") << "B" << QStringList{"1", "5", "50.5"};
            row("second option") << 2 << QStringLiteral("有机") << "CB" << QStringList{"2", "5", "50.5"};
            // The plot or maker "O'Brien" (other work has no third text option).
            if (kind == Kind::QT)
                row("quote in the text") << 1 << QStringLiteral("'") << "" << QStringList{"0", "0", "0"};
            else
                row("quote in the text") << 3 << QStringLiteral("'") << "D" << QStringList{"0", "0", "0"};
            row("no match") << 1 << QStringLiteral("不存在") << "" << QStringList{"0", "0", "0"};
            row("only empty sums") << 1 << QStringLiteral("复合") << "C" << QStringList{"0", "0", "0"};
            row("empty text matches all") << 1 << QString() << "CBAD" << QStringList{"4", "15", "150.5"};
            row("date range, both ends included") << dateOption(kind) << QStringLiteral("尿素") << "BAD"
                                                  << QStringList{"3", "15", "150.5"};
            // With no option the grid keeps its opening rows and each label shows only its
            // caption, because totals is empty.
            row("no option") << 0 << QStringLiteral("尿素") << "CBAD" << QStringList();
        }
        // QT's end dates A 12-03, B 11-25 and C 11-13 are in range, D has none; ascending by end
        // date gives CBA.
        QTest::newRow("frmQTTJB by end date") << Kind::QT << 4 << QString() << "CBA" << QStringList{"3", "15", "150.5"};
    }
    // Only Text1 is filled, even for QT's date options, whose browse uses the pickers. A browse
    // never shows a message, whatever the result.
    void browse()
    {
        QFETCH(Kind, kind);
        QFETCH(int, option);
        QFETCH(QString, text);
        QFETCH(QString, rows);
        QFETCH(QStringList, totals);
        addRecords(kind);
        StatsForm form(kind);
        const Description &d = form.description();
        choose(form, option);
        form.Text1->setText(text);
        form.Command1->click();

        QCOMPARE(letters(kind, form.gridModel()), rows);
        QStringList expected;
        for (int i = 0; i < d.totals.size(); ++i)
            expected << d.totals[i].caption + (totals.isEmpty() ? QString() : totals[i]);
        QCOMPARE(labelTexts(form), expected);
        QVERIFY(ui->messages.isEmpty());
    }

    // A Deleted notice for FL makes the form run its last query again: "尿素" now matches A and D,
    // and the count label becomes 2.
    void browseFollowsRecordChanges()
    {
        addRecords(Kind::FL);
        StatsForm form(Kind::FL);
        choose(form, 1);
        form.Text1->setText(QStringLiteral("尿素"));
        form.Command1->click();
        db->exec(QStringLiteral("delete from flb where flmemo = 'B'"));
        emit RecordNotices::instance().recordsChanged(Kind::FL, RecordNotices::Change::Deleted, nullptr);
        QCOMPARE(letters(Kind::FL, form.gridModel()), QStringLiteral("AD"));
        QCOMPARE(form.Label5->text(), QStringLiteral("项目合计:2"));
        // A notice for another kind leaves the FL grid's rows as they were.
        emit RecordNotices::instance().recordsChanged(Kind::NY, RecordNotices::Change::Deleted, nullptr);
        QCOMPARE(letters(Kind::FL, form.gridModel()), QStringLiteral("AD"));
    }

    // Example for FL's " 尿素": the text is trimmed and must start the name, so B ("尿素50%_特") and D
    // ("尿素500") match but A ("红星尿素") does not. The other forms match anywhere, giving BAD. A date
    // option matches the date's beginning as text, so "2026-11" finds only B and "11/20/2026"
    // finds nothing.
    void statistics_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rows"); // empty: the message is expected
        QTest::addColumn<QString>("message");

        const QString none = QStringLiteral("数据库中没有记录!");
        const QString noneOrDate = QStringLiteral("数据库中没有记录或输入的日期格式错误。");
        for (Kind kind : kinds()) {
            const QString form = describe(kind).formName;
            const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(form + QLatin1Char(' ') + name)) << kind; };
            // Fertilizer reports match the beginning of the text, the others any part of it.
            row("name") << 1 << QStringLiteral(" 尿素") << (kind == Kind::FL ? "BD" : "BAD") << QString();
            row("percent literal") << 1 << QStringLiteral("%") << (kind == Kind::FL ? "" : "B") << (kind == Kind::FL ? none : QString());
            row("no row") << 2 << QStringLiteral("不存在") << "" << none;
            row("beginning of a date") << dateOption(kind) << QStringLiteral("2026-11") << "B" << QString();
            row("date that matches nothing") << dateOption(kind) << QStringLiteral("11/20/2026") << "" << noneOrDate;
            row("no option") << 0 << QStringLiteral("尿素") << "" << QStringLiteral("请选择查询条件!");
        }
        // QT's end dates beginning 2026-11 are C's 11-13 and B's 11-25; sorted by start date, C
        // (10-01) comes before B (11-20).
        QTest::newRow("frmQTTJB end date, ordered by start") << Kind::QT << 4 << QStringLiteral("2026-11") << "CB" << QString();
    }
    // The report's record set is only open while its dialog shows, so onDialog reads the letters
    // then; afterwards the command must be closed again. When a message is expected no dialog
    // opens, and focus goes back to the query box if an option was chosen.
    void statistics()
    {
        QFETCH(Kind, kind);
        QFETCH(int, option);
        QFETCH(QString, text);
        QFETCH(QString, rows);
        QFETCH(QString, message);
        addRecords(kind);
        StatsForm form(kind);
        const Description &d = form.description();
        showActive(&form);
        choose(form, option);
        // Other work's date options read Text2, the others Text1.
        QLineEdit *box = kind == Kind::QT && option >= 3 ? form.Text2 : form.Text1;
        QVERIFY(box->isVisible());
        box->setText(text);
        QString reported;
        QStringList dialogs;
        // Returning Accepted closes the report dialog as if the user confirmed it.
        ui->onDialog = [&](QDialog *dialog) {
            dialogs << dialog->objectName();
            if (const RecordSet *open = DataEnvironment1::instance().recordSet(d.reportCommand))
                reported = letters(kind, *open);
            return int(QDialog::Accepted);
        };
        form.Command2->click();

        QCOMPARE(reported, rows);
        QVERIFY(!DataEnvironment1::instance().isOpen(d.reportCommand));
        if (message.isEmpty()) {
            QVERIFY(ui->messages.isEmpty());
            QCOMPARE(dialogs.size(), 1);
        } else {
            QCOMPARE(ui->messageTexts(), QStringList{message});
            QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
            QVERIFY(dialogs.isEmpty());
            if (option > 0)
                QCOMPARE(focusName(&form), box->objectName());
        }
    }

    // Export rows are newest first. Default range: D 12-13, A 12-01, B 11-20 → DAB, with C's 10-01
    // left out; a range of one day, 11-20 to 11-20, gives B. QT by end date: A 12-03, B 11-25, C
    // 11-13 → ABC, D having no end date.
    void exportReadsBack_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("option");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("rows");

        for (Kind kind : kinds()) {
            const QString form = describe(kind).formName;
            // Other work needs a date option; the others ignore the options and the query content.
            QTest::newRow(qPrintable(form + " default range")) << kind << (kind == Kind::QT ? 3 : 1)
                                                               << Today.addDays(-30) << Today << "DAB";
            QTest::newRow(qPrintable(form + " one record")) << kind << (kind == Kind::QT ? 3 : 2) << QDate(2026, 11, 20)
                                                            << QDate(2026, 11, 20) << "B";
        }
        QTest::newRow("frmQTTJB by end date") << Kind::QT << 4 << Today.addDays(-30) << Today << "ABC";
    }
    // Text1 is set to "复合", which would match only C, to show the export ignores the query text.
    // With the default Cancel answer the question is followed by the success message and the form
    // closes Accepted.
    void exportReadsBack()
    {
        QFETCH(Kind, kind);
        QFETCH(int, option);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, rows);
        addRecords(kind);
        StatsForm form(kind);
        const Description &d = form.description();
        choose(form, option);
        form.Text1->setText(QStringLiteral("复合"));
        form.DTPicker1->setDate(from);
        form.DTPicker2->setDate(to);
        const QString path = db->folder() + QStringLiteral("/导出 1.xlsx");
        exportTo(form, path);
        QCOMPARE(ui->messageTexts(), (QStringList{"是否转到导出的Excel文件？", "已经成功导出记录！"}));
        QCOMPARE(form.result(), int(QDialog::Accepted));

        const QJsonObject book = readBack(path);
        // The title is merged across every export column in row 1, headers are row 2, records
        // start at row 3, so maxRow is the record count plus 2; DAB gives 5.
        const int last = int(d.exportColumns.size());
        const QString lastLetter = QString(QChar('A' + last - 1));
        QCOMPARE(book["sheets"].toArray(), QJsonArray{"Sheet1"});
        QCOMPARE(book["merged"].toArray(), QJsonArray{QStringLiteral("A1:") + lastLetter + QStringLiteral("1")});
        QCOMPARE(book["maxColumn"].toInt(), last);
        QCOMPARE(book["maxRow"].toInt(), rows.size() + 2);
        // With the default range the title is "2026-11-13至2026-12-13" followed by the form's title
        // word, and its length must equal the form's titleCharacters.
        const QString title = from.toString(Qt::ISODate) + QStringLiteral("至") + to.toString(Qt::ISODate) + d.titleWord;
        QCOMPARE(title.size(), d.titleCharacters);
        QCOMPARE(book["title"].toString(), title);
        const QJsonObject font = book["font"].toObject();
        QCOMPARE(font["name"].toString(), QStringLiteral("宋体"));
        QVERIFY(font["bold"].toBool());
        QCOMPARE(font["size"].toDouble(), 18.0);
        for (const char *off : {"strike", "outline", "shadow"})
            QVERIFY2(!font[off].toBool(), off);
        QVERIFY(font["underline"].isNull());
        QVERIFY(font["vertAlign"].isNull());
        const QJsonObject alignment = book["alignment"].toObject();
        QCOMPARE(alignment["horizontal"].toString(), QStringLiteral("center"));
        // Bottom is a cell's vertical alignment when the file names none.
        QVERIFY(alignment["vertical"].isNull() || alignment["vertical"].toString() == QStringLiteral("bottom"));
        QVERIFY(!alignment["wrap"].toBool() && !alignment["shrink"].toBool());
        QCOMPARE(alignment["indent"].toDouble(), 0.0);
        QCOMPARE(alignment["rotation"].toDouble(), 0.0);
        QCOMPARE(book["unbordered"].toArray(), QJsonArray());

        const QJsonArray sheetRows = book["rows"].toArray();
        const QJsonArray widths = book["widths"].toArray();
        for (int c = 0; c < last; ++c) {
            const ExportColumn &column = d.exportColumns[c];
            QCOMPARE(sheetRows[1].toArray()[c].toObject()["value"].toString(), column.caption);
            // The file keeps a width in characters plus the cell padding, as the spreadsheet programs do.
            const double width = widths[c].toDouble();
            // A width must lie at or above the column's width and below one more than it, allowing
            // for the padding the file adds.
            QVERIFY2(width >= column.width && width < column.width + 1, qPrintable(column.caption));
        }
        // Each record's row, newest first, compared with the record as stored.
        const QList<QVariantList> stored = db->rows(QStringLiteral("select * from %1").arg(d.table));
        const int memo = Schema::position(d.table, memoColumn(kind));
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray cells = sheetRows[r + 2].toArray();
            QVariantList record;
            for (const QVariantList &s : stored)
                if (s[memo].toString() == rows[r])
                    record = s;
            for (int c = 0; c < last; ++c) {
                const ExportColumn &column = d.exportColumns[c];
                const QJsonObject cell = cells[c].toObject();
                const QVariant value = record[column.position];
                const QString where = QStringLiteral("row %1 %2").arg(r + 3).arg(column.caption);
                if (value.isNull() || value.toString().isEmpty()) {
                    QVERIFY2(cell["value"].isNull(), qPrintable(where));
                } else if (column.isNumber) {
                    QVERIFY2(cell["type"].toString() == "int" || cell["type"].toString() == "float", qPrintable(where));
                    QCOMPARE(cell["value"].toDouble(), value.toDouble());
                } else {
                    QCOMPARE(cell["type"].toString(), QStringLiteral("str"));
                    QCOMPARE(cell["value"].toString(), value.toString());
                }
            }
        }
    }

    // Texts that a spreadsheet program would run as formulas are written as texts; amounts as numbers.
    void exportWritesFormulaLikeTextsAsTexts()
    {
        // Only five columns are set, so every other column of the SR record stays null.
        const Description &d = describe(Kind::SR);
        db->exec(QStringLiteral("insert into srb (srid, srname, srje, srydName, srdate) values (?, ?, ?, ?, ?)"),
                 {QStringLiteral("2026121300000001"), QStringLiteral("@SUM(A1)"), -3.5, QStringLiteral("=1+2"),
                  Today.toString(Qt::ISODate)});
        StatsForm form(Kind::SR);
        const QString path = db->folder() + QStringLiteral("/公式.xlsx");
        exportTo(form, path);
        // Index 2 is the first record row, the sheet's third row after title and headers.
        const QJsonArray cells = readBack(path)["rows"].toArray()[2].toArray();
        // Maps a schema column to its export column through the column's position; gives an empty
        // object if the column is not exported.
        const auto cell = [&](const char *column) {
            for (int c = 0; c < d.exportColumns.size(); ++c)
                if (d.exportColumns[c].position == Schema::position(d.table, QString::fromLatin1(column)))
                    return cells[c].toObject();
            return QJsonObject();
        };
        for (const auto &[column, text] : {std::pair{"srydName", "=1+2"}, std::pair{"srname", "@SUM(A1)"}}) {
            // Data type "s" means the cell holds a string, so the leading "=" or "@" is not run as
            // a formula; "n" marks the amount as a number.
            QCOMPARE(cell(column)["dataType"].toString(), QStringLiteral("s"));
            QCOMPARE(cell(column)["value"].toString(), QString::fromUtf8(text));
        }
        QCOMPARE(cell("srje")["dataType"].toString(), QStringLiteral("n"));
        QCOMPARE(cell("srje")["value"].toDouble(), -3.5);
    }

    // The checks run in order: a path first, so QT with no path and no option still gets the path
    // message; then QT's need for a date option. The test deletes D, the only record on Today, so
    // SR's range from Today-1 to Today finds nothing, and NY's range from Today+1 back to Today
    // finds nothing either.
    void exportRefusals_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("choosePath");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("message");

        QTest::newRow("no path") << Kind::FL << 1 << false << Today << "请选择文件保存位置！";
        QTest::newRow("no path before no option") << Kind::QT << 0 << false << Today << "请选择文件保存位置！";
        QTest::newRow("other work by name") << Kind::QT << 1 << true << Today << "请选择查询条件！";
        QTest::newRow("other work, no option") << Kind::QT << 0 << true << Today << "请选择查询条件！";
        QTest::newRow("no row in the range") << Kind::SR << 0 << true << Today.addDays(-1) << "数据库中没有记录！";
        QTest::newRow("range the wrong way round") << Kind::NY << 0 << true << Today.addDays(1) << "数据库中没有记录！";
    }
    // A refusal shows one exclamation message, leaves the form open and writes no file.
    void exportRefusals()
    {
        QFETCH(Kind, kind);
        QFETCH(int, option);
        QFETCH(bool, choosePath);
        QFETCH(QDate, from);
        QFETCH(QString, message);
        addRecords(kind);
        db->exec(QStringLiteral("delete from %1 where %2 = ?").arg(describe(kind).table, memoColumn(kind)), {"D"});
        StatsForm form(kind);
        showActive(&form);
        choose(form, option);
        form.DTPicker1->setDate(from);
        const QString path = db->folder() + QStringLiteral("/refused.xlsx");
        if (choosePath) {
            ui->fileNames.enqueue(path);
            form.cmdPath->click();
        }
        form.cmdOK->click();
        QCOMPARE(ui->messageTexts(), QStringList{message});
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
        QVERIFY(form.isVisible());
        QVERIFY(!QFileInfo::exists(path));
    }

    // The "v1.2" folder checks that a dot in a folder name is not taken for the file's extension.
    // An empty typed name stands for a cancelled dialog.
    void chosenPath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no extension") << "/data/账本" << "/data/账本.xlsx";
        QTest::newRow("trailing dot") << "/data/账本." << "/data/账本.xlsx";
        // The workbook is .xlsx whatever was typed: an old-style .xls name would hold .xlsx content.
        QTest::newRow("xls made xlsx") << "/data/账本.xls" << "/data/账本.xlsx";
        QTest::newRow("XLS made xlsx") << "/data/v1.2/账本.XLS" << "/data/v1.2/账本.xlsx";
        QTest::newRow("own extension kept") << "/data/账本.txt" << "/data/账本.txt";
        QTest::newRow("workbook") << "/data/v1.2/账本.xlsx" << "/data/v1.2/账本.xlsx";
        QTest::newRow("cancelled keeps the last") << "" << "/data/old.xlsx";
    }
    // The first click sets "/data/old.xlsx" so the cancelled row can show the earlier path is
    // kept.
    void chosenPath()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        StatsForm form(Kind::FL);
        ui->fileNames.enqueue(QStringLiteral("/data/old.xlsx"));
        form.cmdPath->click();
        ui->fileNames.enqueue(typed);
        form.cmdPath->click();
        QCOMPARE(form.textFilePath->text(), shown);
        QCOMPARE(form.strFilepath, shown);
        // The last file request's filter must hold exactly two entries, split on ";;".
        const QStringList filters = ui->fileRequests.last().filter.split(QStringLiteral(";;"));
        QCOMPARE(filters.size(), 2);
        QVERIFY(filters.first().contains(QStringLiteral("*.xlsx"))); // first: chosen when the dialog opens
        QCOMPARE(filters.last(), QStringLiteral("All Files(*.*)"));
    }

    // A name made .xlsx after the dialog may be that of another file: replacing it is asked first.
    void madeXlsxNameOfAnotherFile_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("taken");
        QTest::newRow("replace") << QMessageBox::Yes << true;
        QTest::newRow("keep") << QMessageBox::No << false;
    }
    // The typed ".xls" name is made "账本.xlsx", which already exists, so one question names it. Yes
    // takes that path; No leaves the path empty rather than restoring anything.
    void madeXlsxNameOfAnotherFile()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, taken);
        const QString other = db->folder() + QStringLiteral("/账本.xlsx");
        QFile file(other);
        // Opening for writing creates the empty file that makes the made-up name already taken.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        StatsForm form(Kind::FL);
        ui->fileNames.enqueue(db->folder() + QStringLiteral("/账本.xls"));
        ui->answers.enqueue(answer);
        form.cmdPath->click();
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Question);
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("账本.xlsx")));
        QCOMPARE(form.strFilepath, taken ? other : QString());
        QCOMPARE(form.textFilePath->text(), taken ? other : QString());
    }

    // A path with no extension is saved with ".xlsx". Answering Ok opens that file's URL, closes
    // the form and shows no success message.
    void exportOkOpensTheWorkbook()
    {
        addRecords(Kind::SR);
        StatsForm form(Kind::SR);
        showActive(&form);
        const QString path = db->folder() + QStringLiteral("/收入");
        exportTo(form, path, QMessageBox::Ok);
        QCOMPARE(ui->messageTexts(), QStringList{"是否转到导出的Excel文件？"});
        QCOMPARE(ui->lastMessage().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(ui->urlsOpened, QList<QUrl>{QUrl::fromLocalFile(path + QStringLiteral(".xlsx"))});
        QVERIFY(!form.isVisible());
        QVERIFY(QFileInfo(path + QStringLiteral(".xlsx")).size() > 0);
    }

    // Without a program for workbooks on the desktop the user learns where the file was saved.
    void exportOkWithoutAProgramForWorkbooks()
    {
        addRecords(Kind::SR);
        ui->urlsOpen = false;
        StatsForm form(Kind::SR);
        showActive(&form);
        const QString path = db->folder() + QStringLiteral("/收入.xlsx");
        exportTo(form, path, QMessageBox::Ok);
        QCOMPARE(ui->urlsOpened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(ui->messageTexts(),
                 (QStringList{"是否转到导出的Excel文件？", "无法打开导出的Excel文件，文件已保存在：\n" + path}));
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
        QVERIFY(QFileInfo(path).size() > 0);
    }

    void failedSaveIsReported_data()
    {
        QTest::addColumn<QString>("name"); // within the test folder
        QTest::newRow("folder missing") << "missing/out.xlsx";
        QTest::newRow("name of a folder") << "folder.xlsx";
    }
    // The folder "folder.xlsx" is made for both rows, so the second row's path names a directory.
    // Either failure must give one critical message naming the file, keep the form open and leave
    // the folder's entries exactly as before.
    void failedSaveIsReported()
    {
        QFETCH(QString, name);
        addRecords(Kind::FL);
        QVERIFY(QDir(db->folder()).mkdir(QStringLiteral("folder.xlsx")));
        const QStringList before = QDir(db->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        StatsForm form(Kind::FL);
        showActive(&form);
        exportTo(form, db->folder() + QLatin1Char('/') + name);
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("out.xlsx")) || ui->lastMessage().text.contains(QStringLiteral("folder.xlsx")));
        QVERIFY(form.isVisible());
        QCOMPARE(QDir(db->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    // A 1 MiB file of 'x' sits at the path first; the export must replace it whole, read back with
    // 5 rows (D, A and B plus 2), and leave no "*.part" file behind.
    void exportReplacesAnOlderFileWhole()
    {
        addRecords(Kind::FL);
        const QString path = db->folder() + QStringLiteral("/again.xlsx");
        {
            // The inner scope closes the old file before the form writes to the same path.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(1 << 20, 'x'));
        }
        StatsForm form(Kind::FL);
        exportTo(form, path);
        QCOMPARE(readBack(path)["maxRow"].toInt(), 5);
        QCOMPARE(QDir(db->folder()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void exportBeyondSixteenBitRows()
    {
        // More rows than a 16-bit counter holds, with the progress shown on the way.
        const int count = 70000;
        // A recursive query makes the count rows in one statement; each row's date 2026-12-01 lies
        // in the default range, so all are exported.
        db->exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                                "insert into flb select cast(2026121300000000 + i as text), '肥料' || i, '有机肥料', '山东', i, 2, "
                                "2 * i, '集市', '2026-12-01', 'memo' from n"),
                 {count});
        StatsForm form(Kind::FL);
        showActive(&form);
        const QString path = db->folder() + QStringLiteral("/big.xlsx");
        exportTo(form, path);
        QCOMPARE(ui->messageTexts(), (QStringList{"是否转到导出的Excel文件？", "已经成功导出记录！"}));
        QProcess python;
        // The script reads from sheet row count to the end, then prints the sheet's last row
        // number and the fourth value of the last row; the last row number must be count + 2,
        // title and headers included.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, openpyxl\n"
                                     "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]\n"
                                     "rows = list(ws.iter_rows(min_row=%1, values_only=True))\n"
                                     "print(ws.max_row, rows[-1][3])").arg(count),
                      path});
        QVERIFY(python.waitForFinished(300000));
        const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char(' '));
        QCOMPARE(out.value(0).toInt(), count + 2);
        QVERIFY(!out.value(1).trimmed().isEmpty());
    }

    // Each form is opened by name with the main window as parent; onDialog records its name and
    // caption and rejects it, and the order must follow kinds().
    void catalogueOpensTheForms()
    {
        frmMain main; // wires the subsystems, the statistics forms among them
        QStringList opened;
        ui->onDialog = [&](QDialog *dialog) {
            opened << dialog->objectName() + QLatin1Char(' ') + dialog->windowTitle();
            return int(QDialog::Rejected);
        };
        QStringList expected;
        for (Kind kind : kinds()) {
            const Description &d = describe(kind);
            QVERIFY(StatisticsForms::open(d.formName, &main));
            expected << d.formName + QLatin1Char(' ') + d.caption;
        }
        QCOMPARE(opened, expected);
    }
};

// Creates the application and runs every private slot of TestStats; the moc include is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStats)
#include "tst_stats.moc"
