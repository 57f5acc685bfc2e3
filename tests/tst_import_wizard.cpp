// The import window: a file found and its header proposed past a merged title, the columns matched, changed
// by hand and the match remembered for the same layout, a preview whose bad rows hold the import back until
// they are fixed in the table or skipped, the import and its cancel, the list of imports and its undo, and
// the menu entry for administrators only. Files are written here; the database is real.
#include "formtest.h"
#include "import/columns.h"
#include "import/frmdrjl.h"
#include "import/frmsjdr.h"
#include "import/importstore.h"
#include "import/previewmodel.h"
#include "recordfixture.h"
#include "shell/frmmain.h"
#include "shell/session.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <xlsxwriter.h>

// Drives the import wizard frmSJDR end to end against a real database, writing CSV and xlsx files
// into a temporary directory first. Helpers build the files, open a wizard by queuing a file name
// and clicking its browse button, and find preview columns by field name and preview rows by sheet
// row number, so checks do not depend on where the model puts them. Before each test, init sets an
// administrator session, clears remembered column matches and adds the plots 东园 and 西园; 北园 is left
// out on purpose. Tests walk the pages with next() and back() and check page ids, the preview
// model, label texts, queued messages and table counts; the metatype line lets Kind sit in QFETCH
// data.
Q_DECLARE_METATYPE(Kind)

namespace {

using State = Import::ImportRows::State;

// The shared header line of the income files. Its first data row follows directly, so in
// userChoicesStand the second sheet row begins with "东园".
const QStringList IncomeHeaders{"园地名称", "收入名称", "收入金额(元)", "收入日期", "备注"};

// Joins cells with commas and ends each line with CRLF, written as UTF-8 with no quoting, so no
// cell may hold a comma or a quote; a line of one empty cell gives a blank line. A failing QVERIFY
// here only returns from this helper, and the caller carries on.
void writeCsv(const QString &path, const QList<QStringList> &lines)
{
    QString text;
    for (const QStringList &line : lines)
        text += line.join(u',') + QStringLiteral("\r\n");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// A workbook as the statistics export writes one: a merged title over the header, then the rows.
void writeTitledWorkbook(const QString &path, const QString &title, const QList<QStringList> &lines)
{
    // The title is merged across as many columns as the first line has, so lines must not be
    // empty. Line r goes to zero-based sheet row r + 1, leaving row 0 to the title: with one
    // header and one data line, the title is sheet row 1, the header row 2 and the data row 3,
    // which headerAndKindProposed expects.
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "收入");
    worksheet_merge_range(sheet, 0, 0, 0, lxw_col_t(lines.first().size() - 1), title.toUtf8().constData(), nullptr);
    for (int r = 0; r < lines.size(); ++r)
        for (int c = 0; c < lines.at(r).size(); ++c) {
            bool number = false;
            const double value = lines.at(r).at(c).toDouble(&number);
            if (number && r > 0)
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), value, nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), lines.at(r).at(c).toUtf8().constData(), nullptr);
        }
    // Nothing is written to disk until the workbook is closed, so the close result is what shows
    // whether the file exists.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

// Presses the progress window's cancel as soon as it shows.
void cancelProgressOf(QWidget *window)
{
    // Re-arms itself with zero-delay timers until a visible progress dialog named ImportProgress
    // exists, then cancels it. The timer only fires while events are processed, so the cancel
    // lands while the wizard's next() is still working. The window is the timer's context, so a
    // pending shot is dropped once the window is destroyed.
    QTimer::singleShot(0, window, [window] {
        auto *progress = window->findChild<QProgressDialog *>(QStringLiteral("ImportProgress"));
        if (progress && progress->isVisible())
            progress->cancel();
        else
            cancelProgressOf(window);
    });
}

} // namespace

// Each private slot is one test; init runs before each, and the two temporary directories live as
// long as the test object.
class TestImportWizard : public FormTest {
    Q_OBJECT

    QTemporaryDir m_files;
    // Its path becomes XDG_CONFIG_HOME in initTestCase, so the wizard's QSettings reads and writes
    // under it rather than the user's real configuration.
    QTemporaryDir m_config;

    // The files written here go away with m_files.
    QString file(const QString &name) const { return m_files.filePath(name); }

    // The id is fourteen zeros followed by n padded to two digits, so n = 1 gives
    // "0000000000000001", the srydid that badRowsFixedOrSkippedThenImported expects for 东园.
    void addPlot(const QString &name, int n)
    {
        RecordFixture::insert(*db, Kind::YD, QStringLiteral("00000000000000%1").arg(n, 2, 10, QLatin1Char('0')),
                              {{"ydName", name}, {"ydpz", "红富士"}, {"ydmz", 12.5}, {"ydsl", 300.0}});
    }

    // A wizard with the file opened through 浏览….
    std::unique_ptr<frmSJDR> openWizard(const QString &path)
    {
        // The queued name is what the browse button's file request receives: headerAndKindProposed
        // sees exactly one request and the path in txtFile. The unique_ptr destroys the wizard at
        // the end of the caller's block, which columnMatchRememberedForTheLayout relies on to
        // start each wizard afresh.
        auto w = std::make_unique<frmSJDR>();
        w->show();
        ui->fileNames.enqueue(path);
        w->cmdBrowse->click();
        return w;
    }

    // The plain income file: two good rows, then a number column holding text, an impossible date and an
    // unknown plot, and a last good row.
    QString incomeCsv(const QString &name)
    {
        // Sheet rows run from 1 for the header to 7; rows 4, 5 and 6 are the bad ones, and tests
        // pass these numbers to modelRow.
        const QString path = file(name);
        writeCsv(path, {IncomeHeaders,
                        {"东园", "苹果", "1200.50", "2024-09-01", ""},
                        {"西园", "梨", "800", "2024-09-02", "早熟"},
                        {"东园", "苹果", "一百元", "2024-09-03", ""},
                        {"西园", "桃", "300", "2024-13-01", ""},
                        {"北园", "李子", "150", "2024-09-05", ""},
                        {"东园", "樱桃", "99.9", "2024-09-06", ""}});
        return path;
    }

    // Looks the field up by column name among the fields of the wizard's current kind, then asks
    // the preview model where it shows that field; -1 when the kind has no such field. A kind must
    // already be chosen, since kind() is dereferenced.
    int column(frmSJDR &w, const QString &fieldColumn) const
    {
        const QList<ImportColumns::Field> &fields = ImportColumns::fields(*w.kind());
        for (int f = 0; f < fields.size(); ++f)
            if (fields.at(f).column.name == fieldColumn)
                return w.previewModel()->columnOf(f);
        return -1;
    }

    // Gives the field index that fieldOfColumn and chooseField use; -1 doubles as the leave-out
    // choice there.
    int field(Kind kind, const QString &fieldColumn) const
    {
        const QList<ImportColumns::Field> &fields = ImportColumns::fields(kind);
        for (int f = 0; f < fields.size(); ++f)
            if (fields.at(f).column.name == fieldColumn)
                return f;
        return -1;
    }

    // The model row of a sheet row.
    int modelRow(frmSJDR &w, int sheetRow) const
    {
        for (int r = 0; r < w.previewModel()->rowCount(); ++r)
            if (w.previewModel()->index(r, PreviewModel::RowNumber).data().toInt() == sheetRow)
                return r;
        return -1;
    }

    // Display text: a ready row shows the value as it will be stored, while EditRole holds the
    // file's text.
    QString cell(frmSJDR &w, int row, int column) const
    {
        return w.previewModel()->index(row, column).data().toString();
    }

    // Fills the wizard from the file page to the preview.
    void toPreview(frmSJDR &w)
    {
        // The first next() only moves to the column page; the second reads the rows into the
        // preview.
        QCOMPARE(w.currentId(), int(frmSJDR::FilePage));
        w.next();
        QCOMPARE(w.currentId(), int(frmSJDR::ColumnsPage));
        w.next();
        QCOMPARE(w.currentId(), int(frmSJDR::PreviewPage));
    }

private slots:
    void initTestCase()
    {
        // Set once before any wizard runs, so every test's QSettings lands in m_config.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void init()
    {
        // Base set-up first, then a session that the menu check and the wizard treat as
        // administrator.
        FormTest::init();
        session().CurrentUserID = QStringLiteral("管理员");
        session().CurrentUserRight = AdministratorRight;
        // Removes every remembered column match, so a match saved by one test cannot change the
        // proposal in the next.
        QSettings(QStringLiteral("ZemvarOrchard"), QStringLiteral("ZemvarOrchard")).remove(QStringLiteral("importColumns"));
        addPlot(QStringLiteral("东园"), 1);
        addPlot(QStringLiteral("西园"), 2);
    }

    void headerAndKindProposed_data()
    {
        // headerRow and firstRow are sheet row numbers counted from 1.
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("headerRow");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<Kind>("kind");
        // The merged title takes row 1, so the header is row 2.
        QTest::newRow("workbook with a merged title") << "titled" << 2 << 3 << Kind::SR;
        QTest::newRow("csv, header first") << "plain" << 1 << 2 << Kind::SR;
        // Two note lines and a blank line come before the header, which is therefore row 4.
        QTest::newRow("csv, notes above the header") << "notes" << 4 << 5 << Kind::SR;
        // These headers are not the income ones, so a different kind must be proposed.
        QTest::newRow("fertilizing columns") << "fertilizing" << 1 << 2 << Kind::SF;
    }
    void headerAndKindProposed()
    {
        QFETCH(QString, type);
        QFETCH(int, headerRow);
        QFETCH(int, firstRow);
        QFETCH(Kind, kind);
        QString path;
        if (type == "titled") {
            path = file("titled.xlsx");
            writeTitledWorkbook(path, "2024年收入统计表", {IncomeHeaders, {"东园", "苹果", "1200.5", "2024-09-01", ""}});
        } else if (type == "plain") {
            path = incomeCsv("plain.csv");
        } else if (type == "notes") {
            path = file("notes.csv");
            writeCsv(path, {{"东园和西园的收入"}, {"记账人：老王", "2024年"}, {""}, IncomeHeaders, {"东园", "苹果", "1", "2024-09-01", ""}});
        } else {
            path = file("fertilizing.csv");
            writeCsv(path, {{"施肥日期", "园地名称", "肥料名称", "施肥数量", "施肥总额", "备注"},
                            {"2024-03-01", "东园", "尿素", "20", "60", ""}});
        }
        auto w = openWizard(path);
        QCOMPARE(ui->fileRequests.size(), 1);
        // The filter must list all three extensions in that order.
        QVERIFY(ui->fileRequests.first().filter.contains("*.xlsx *.xls *.csv"));
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join('|')));
        QCOMPARE(w->txtFile->text(), path);
        // A CSV counts as one sheet.
        QCOMPARE(w->cboSheet->count(), 1);
        QCOMPARE(w->headerRow(), headerRow);
        // The first data row is always proposed right below the header.
        QCOMPARE(w->spnFirstRow->value(), firstRow);
        QCOMPARE(w->kind(), std::optional<Kind>(kind));
        QCOMPARE(w->cboKind->currentText(), Kinds::info(kind).baseCaption);
        QVERIFY(w->lblHeaderRow->text().contains(QStringLiteral("第%1行").arg(headerRow)));
        QVERIFY(w->button(QWizard::NextButton)->isEnabled());
    }

    // The kind the user chose stays whatever the header looks like best; the row the user set stays too.
    void userChoicesStand()
    {
        const QString path = incomeCsv("income.csv");
        auto w = std::make_unique<frmSJDR>();
        // A new wizard has no kind, and without one Next stays disabled.
        QCOMPARE(w->cboKind->currentIndex(), -1);
        QVERIFY(!w->button(QWizard::NextButton)->isEnabled());
        w->cboKind->setCurrentIndex(indexOf(Kind::QT));
        // setCurrentIndex does not emit activated, which QComboBox sends only for user choices, so
        // the signal is emitted by hand to make the wizard treat Kind::QT as the user's pick.
        emit w->cboKind->activated(indexOf(Kind::QT));
        ui->fileNames.enqueue(path);
        w->cmdBrowse->click();
        QCOMPARE(w->kind(), std::optional<Kind>(Kind::QT));
        QCOMPARE(w->headerRow(), 1);
        // Data from row 3: the headers are row 2's texts.
        w->spnFirstRow->setValue(3);
        // Setting the first data row moves the header to the row just above it.
        QCOMPARE(w->headerRow(), 2);
        QCOMPARE(w->headers().first(), QStringLiteral("东园"));
    }

    void unreadableFileIsTold()
    {
        // Named .xlsx and starting like a zip archive, but with no workbook inside.
        const QString path = file("broken.xlsx");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 this is no workbook");
        f.close();
        auto w = openWizard(path);
        // Exactly one critical message naming the file, and Next stays disabled.
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(ui->lastMessage().text.contains("broken.xlsx"));
        QVERIFY(!w->button(QWizard::NextButton)->isEnabled());
        // A file that is not there.
        ui->fileNames.enqueue(file("missing.csv"));
        // Browsing again in the same wizard adds a second message.
        w->cmdBrowse->click();
        QCOMPARE(ui->messages.size(), 2);
        QVERIFY(ui->lastMessage().text.contains("missing.csv"));
        QVERIFY(!w->button(QWizard::NextButton)->isEnabled());
    }

    // Proposed from the headers, marked where no field or a repeated header; a field chosen twice refused;
    // the hand-made match remembered by the import and used again for the same layout only.
    void columnMatchRememberedForTheLayout()
    {
        // Seven columns A to G. E has no field of its own, and G repeats F's header, so G is the
        // one marked as repeated.
        const QStringList headers{"园地名称", "收入名称", "金额", "日期", "随手记", "备注", "备注"};
        const QList<QStringList> rows{headers, {"东园", "苹果", "10", "2024-09-01", "晴", "甲", "乙"},
                                      {"西园", "梨", "20", "2024-09-02", "雨", "丙", "丁"}};
        const QString path = file("layout.csv");
        writeCsv(path, rows);
        const int memo = field(Kind::SR, "srmemo");
        const int name = field(Kind::SR, "srname");
        {
            auto w = openWizard(path);
            QCOMPARE(w->kind(), std::optional<Kind>(Kind::SR));
            w->next();
            QCOMPARE(w->currentId(), int(frmSJDR::ColumnsPage));
            // One entry per file column holding a field index, or -1 for a column that is not
            // imported.
            const QList<int> proposed = w->fieldOfColumn();
            QCOMPARE(proposed.size(), headers.size());
            QCOMPARE(proposed.at(0), field(Kind::SR, "srydName"));
            QCOMPARE(proposed.at(1), name);
            QCOMPARE(proposed.at(2), field(Kind::SR, "srje"));
            QCOMPARE(proposed.at(3), field(Kind::SR, "srdate"));
            QCOMPARE(proposed.at(4), -1);
            QCOMPARE(proposed.at(5), memo);
            QCOMPARE(proposed.at(6), -1);
            // One line per column with its samples, the unmatched and the repeated header marked.
            QCOMPARE(w->grdColumns->rowCount(), headers.size());
            QCOMPARE(w->grdColumns->item(4, 1)->text(), QStringLiteral("随手记"));
            QCOMPARE(w->grdColumns->item(4, 2)->text(), QStringLiteral("晴"));
            QCOMPARE(w->grdColumns->item(4, 3)->text(), QStringLiteral("雨"));
            QVERIFY(w->grdColumns->item(4, 5)->text().contains("没有找到"));
            QVERIFY(w->grdColumns->item(4, 1)->background().style() != Qt::NoBrush);
            // The repeated header's note names the column that has it first.
            QVERIFY(w->grdColumns->item(6, 5)->text().contains("F列"));
            QVERIFY(w->grdColumns->item(6, 1)->background().style() != Qt::NoBrush);
            QCOMPARE(w->grdColumns->item(0, 1)->background().style(), Qt::NoBrush);
            auto *combo = qobject_cast<QComboBox *>(w->grdColumns->cellWidget(4, 4));
            QVERIFY(combo);
            // Combo index 0 is the leave-out entry, matching -1 in fieldOfColumn.
            QCOMPARE(combo->itemText(0), QStringLiteral("（不导入）"));
            QCOMPARE(combo->currentIndex(), 0);

            // The memo is F's: G cannot take it too.
            QVERIFY(!w->chooseField(6, memo));
            QCOMPARE(ui->messages.size(), 1);
            QVERIFY(ui->lastMessage().text.contains("只能对应一列"));
            QCOMPARE(w->fieldOfColumn().at(6), -1);
            QCOMPARE(qobject_cast<QComboBox *>(w->grdColumns->cellWidget(6, 4))->currentIndex(), 0);
            // By hand: F left out, E into the memo, the name column left out.
            QVERIFY(w->chooseField(5, -1));
            QVERIFY(w->chooseField(4, memo));
            // Once E has a field its note empties and its tint goes.
            QVERIFY(w->grdColumns->item(4, 5)->text().isEmpty());
            QCOMPARE(w->grdColumns->item(4, 1)->background().style(), Qt::NoBrush);
            QVERIFY(w->chooseField(1, -1));
            // The name column is left out and put back, so the final match differs from the
            // proposal only in E and F.
            QVERIFY(w->chooseField(1, name));
            const QList<int> byHand = w->fieldOfColumn();
            QCOMPARE(byHand.at(4), memo);
            QCOMPARE(byHand.at(5), -1);
        }
        // Not imported: nothing remembered yet.
        {
            // The first wizard ended without importing, so the proposal comes back unchanged.
            auto w = openWizard(path);
            w->next();
            QCOMPARE(w->fieldOfColumn().at(4), -1);
            QCOMPARE(w->fieldOfColumn().at(5), memo);
            QVERIFY(w->chooseField(5, -1));
            QVERIFY(w->chooseField(4, memo));
            w->next();
            QCOMPARE(w->currentId(), int(frmSJDR::PreviewPage));
            // Both data rows are ready, and row 0's memo is E's "晴", so the hand-made match
            // reached the rows.
            QCOMPARE(w->rows()->count(State::Ready), 2);
            QCOMPARE(w->rows()->text(0, memo), QStringLiteral("晴"));
            // From the preview page, next() performs the import.
            w->next();
            QVERIFY2(w->currentId() == frmSJDR::DonePage, qPrintable(ui->messageTexts().join('|')));
            QCOMPARE(w->outcome().records, 2);
        }
        QCOMPARE(db->count("srb"), 2);
        // Another file of the same layout (case, width and units aside) takes the match.
        const QString again = file("again.csv");
        // Only the amount header differs, written as "金额（元）" with full-width parentheses and a
        // unit, and it still counts as the same layout.
        writeCsv(again, {{"园地名称", "收入名称", "金额（元）", "日期", "随手记", "备注", "备注"},
                         {"东园", "桃", "30", "2024-09-03", "阴", "戊", "己"}});
        {
            auto w = openWizard(again);
            w->next();
            QCOMPARE(w->fieldOfColumn().at(4), memo);
            QCOMPARE(w->fieldOfColumn().at(5), -1);
            QVERIFY(w->lblColumns->text().contains("上次"));
        }
        // Another layout, or the same headers as another kind, is matched afresh.
        const QString other = file("other.csv");
        // Six columns and no repeated header: a different layout, so the proposal returns and no
        // "上次" note shows.
        writeCsv(other, {{"园地名称", "收入名称", "金额", "日期", "随手记", "备注"}, {"东园", "桃", "30", "2024-09-03", "阴", "戊"}});
        {
            auto w = openWizard(other);
            w->next();
            QCOMPARE(w->fieldOfColumn().at(4), -1);
            QCOMPARE(w->fieldOfColumn().at(5), memo);
            QVERIFY(!w->lblColumns->text().contains("上次"));
        }
        {
            auto w = openWizard(again);
            // Same file as before but Kind::QT, so the match remembered for Kind::SR does not
            // apply.
            w->cboKind->setCurrentIndex(indexOf(Kind::QT));
            emit w->cboKind->activated(indexOf(Kind::QT));
            w->next();
            QVERIFY(!w->lblColumns->text().contains("上次"));
        }
    }

    // Bad rows hold the import back until they are fixed in the table or skipped; then it goes through.
    // Every label with an access key has the field it leads to as buddy, so that it shows the key as a mark
    // ("文件(F)：" with F underlined) rather than the "&" itself.
    void labelsShowTheirAccessKeys()
    {
        frmSJDR w;
        w.show();
        QStringList leaking;
        // A label leaks when it holds a single & and has no buddy. A text holding && shows a
        // literal ampersand, so such a label is passed over whole, even if it also holds a single
        // &.
        for (QLabel *label : w.findChildren<QLabel *>()) {
            const QString text = label->text();
            if (text.contains(QLatin1Char('&')) && !text.contains(QStringLiteral("&&")) && !label->buddy())
                leaking << text;
        }
        QVERIFY2(leaking.isEmpty(), qPrintable(leaking.join(" | ")));
        // Returns the buddy of the first label whose text matches exactly, or nullptr when no
        // label matches.
        const auto buddyOf = [&](const QString &text) -> QWidget * {
            for (QLabel *label : w.findChildren<QLabel *>())
                if (label->text() == text)
                    return label->buddy();
            return nullptr;
        };
        QCOMPARE(buddyOf(QStringLiteral("文件(&F)：")), static_cast<QWidget *>(w.txtFile));
        QCOMPARE(buddyOf(QStringLiteral("数据从第(&D)")), static_cast<QWidget *>(w.spnFirstRow));
    }

    // The preview shows a ready row's values as they will be stored; editing a cell starts from the file's
    // text. The reasons have no doubled punctuation.
    void previewShowsStoredValues()
    {
        const QString path = file("stored.csv");
        // Sheet rows 2, 3 and 4: full-width digits, a date written with 年月日, a compact eight-digit
        // date, then a text amount and month 13.
        writeCsv(path, {IncomeHeaders,
                        {"东园", "苹果", "１２００.５０", "2025年4月5日", ""},
                        {"西园", "梨", "８００", "20250406", "早熟"},
                        {"西园", "桃", "一百元", "2024-13-01", ""}});
        auto w = openWizard(path);
        toPreview(*w);
        PreviewModel *model = w->previewModel();
        const int first = modelRow(*w, 2), second = modelRow(*w, 3), bad = modelRow(*w, 4);
        QCOMPARE(cell(*w, first, PreviewModel::Verdict), QStringLiteral("可导入"));
        QCOMPARE(cell(*w, first, column(*w, "srdate")), QStringLiteral("2025-04-05"));
        // Full-width digits are read, and the trailing zero goes: "１２００.５０" shows as 1200.5.
        QCOMPARE(cell(*w, first, column(*w, "srje")), QStringLiteral("1200.5"));
        QCOMPARE(cell(*w, second, column(*w, "srdate")), QStringLiteral("2025-04-06"));
        QCOMPARE(cell(*w, second, column(*w, "srje")), QStringLiteral("800"));
        // The editor starts from the file's text, not the stored form shown for display.
        QCOMPARE(model->index(first, column(*w, "srdate")).data(Qt::EditRole).toString(), QStringLiteral("2025年4月5日"));
        // A row with a problem shows what the file has, to be fixed.
        QCOMPARE(cell(*w, bad, column(*w, "srdate")), QStringLiteral("2024-13-01"));
        const QString reasons = cell(*w, bad, model->reasonsColumn());
        QVERIFY(!reasons.isEmpty());
        // Catches the marks doubled where reason texts are joined.
        for (const QString &doubled : {"。；", "。。", "！；", "；；"})
            QVERIFY2(!reasons.contains(doubled), qPrintable(reasons));
    }

    void badRowsFixedOrSkippedThenImported()
    {
        auto w = openWizard(incomeCsv("income.csv"));
        toPreview(*w);
        PreviewModel *model = w->previewModel();
        QCOMPARE(w->grdPreview->model(), model);
        QCOMPARE(model->rowCount(), 6);
        // Rows 4, 5 and 6 hold the problems, so 3 are ready; while problems remain the summary
        // ends with the hint and Commit stays disabled.
        QCOMPARE(w->lblSummary->text(), QStringLiteral("共6行：可导入3行，有问题3行，跳过0行。有问题的行改正或跳过后才能导入。"));
        QVERIFY(!w->button(QWizard::CommitButton)->isEnabled());

        const int amount = column(*w, "srje");
        const int date = column(*w, "srdate");
        const int plot = column(*w, "srydName");
        // Each field must be found and must not sit in column 0.
        QVERIFY(amount > 0 && date > 0 && plot > 0);
        const int text = modelRow(*w, 4), badDate = modelRow(*w, 5), unknown = modelRow(*w, 6), good = modelRow(*w, 2);
        QCOMPARE(cell(*w, good, PreviewModel::Verdict), QStringLiteral("可导入"));
        // Each bad row is paired with the column holding its problem and the caption its reason
        // must name.
        for (const auto &[row, col, caption] : {std::tuple{text, amount, QStringLiteral("收入金额")},
                                                std::tuple{badDate, date, QStringLiteral("收入日期")},
                                                std::tuple{unknown, plot, QStringLiteral("园地")}}) {
            QCOMPARE(cell(*w, row, PreviewModel::Verdict), QStringLiteral("有问题"));
            QCOMPARE(model->index(row, col).data(Qt::BackgroundRole).value<QBrush>().color(), PreviewModel::problemTint());
            QVERIFY2(cell(*w, row, model->reasonsColumn()).contains(caption), qPrintable(cell(*w, row, model->reasonsColumn())));
            // Only the cell with the problem is tinted.
            const int otherColumn = col == amount ? date : amount;
            QVERIFY(!model->index(row, otherColumn).data(Qt::BackgroundRole).isValid());
        }
        // Reasons quote the offending value: month 13 and the plot name 北园.
        QVERIFY(cell(*w, badDate, model->reasonsColumn()).contains("13"));
        QVERIFY(cell(*w, unknown, model->reasonsColumn()).contains("北园"));
        QVERIFY(!model->index(good, amount).data(Qt::BackgroundRole).isValid());

        // Only the rows with a problem.
        w->chkProblemsOnly->setChecked(true);
        // Filtered, only the three problem rows show, the first being sheet row 4. The model rows
        // found earlier are used again only after the filter is cleared.
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(cell(*w, 0, PreviewModel::RowNumber), QStringLiteral("4"));
        w->chkProblemsOnly->setChecked(false);
        QCOMPARE(model->rowCount(), 6);

        // The amount typed over in the table as a user would.
        const QModelIndex amountCell = model->index(text, amount);
        w->grdPreview->setCurrentIndex(amountCell);
        w->grdPreview->setFocus();
        // Return on the view opens the cell's editor rather than pressing the wizard's default
        // button, so the page does not change.
        QTest::keyClick(w->grdPreview, Qt::Key_Return); // edits, never imports
        QCOMPARE(w->currentId(), int(frmSJDR::PreviewPage));
        auto *editor = w->grdPreview->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        // The editor starts from the file's text.
        QCOMPARE(editor->text(), QStringLiteral("一百元"));
        editor->selectAll();
        QTest::keyClicks(editor, "100");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits from the event loop
        QCOMPARE(cell(*w, text, amount), QStringLiteral("100"));
        QCOMPARE(cell(*w, text, PreviewModel::Verdict), QStringLiteral("可导入"));
        QVERIFY(w->lblSummary->text().startsWith(QStringLiteral("共6行：可导入4行，有问题2行，跳过0行")));
        // Two problems are left, so Commit stays disabled.
        QVERIFY(!w->button(QWizard::CommitButton)->isEnabled());
        // A fix that is still wrong stays a problem.
        QVERIFY(model->setData(model->index(badDate, date), "2024-02-30", Qt::EditRole));
        QCOMPARE(cell(*w, badDate, PreviewModel::Verdict), QStringLiteral("有问题"));
        QVERIFY(model->setData(model->index(badDate, date), "2024/9/4", Qt::EditRole));
        QCOMPARE(cell(*w, badDate, PreviewModel::Verdict), QStringLiteral("可导入"));
        // The row numbers are not the user's to change.
        QVERIFY(!(model->flags(model->index(good, PreviewModel::RowNumber)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(good, amount)) & Qt::ItemIsEditable);

        // The unknown plot skipped; a skipped row can come back.
        w->grdPreview->clearSelection();
        w->grdPreview->selectionModel()->select(model->index(unknown, plot), QItemSelectionModel::Select);
        w->cmdSkip->click();
        QCOMPARE(cell(*w, unknown, PreviewModel::Verdict), QStringLiteral("跳过"));
        // With no problems left the hint sentence is gone from the summary.
        QCOMPARE(w->lblSummary->text(), QStringLiteral("共6行：可导入5行，有问题0行，跳过1行"));
        QVERIFY(w->button(QWizard::CommitButton)->isEnabled());
        w->cmdUnskip->click();
        // Unskipping judges the row again, and the plot is still unknown.
        QCOMPARE(cell(*w, unknown, PreviewModel::Verdict), QStringLiteral("有问题"));
        QVERIFY(!w->button(QWizard::CommitButton)->isEnabled());
        w->cmdSkip->click();
        QVERIFY(w->button(QWizard::CommitButton)->isEnabled());
        QCOMPARE(w->button(QWizard::CommitButton)->text(), QStringLiteral("导入(&I)"));

        w->button(QWizard::CommitButton)->click();
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join('|')));
        QCOMPARE(w->currentId(), int(frmSJDR::DonePage));
        // Six rows less one skipped gives 5 records.
        QVERIFY(w->lblOutcome->text().startsWith(QStringLiteral("导入完成：已导入5条收入信息，跳过1行")));
        QVERIFY(w->lblOutcome->text().contains(ImportStore::BeforeImportLabel));
        QVERIFY(QFile::exists(w->outcome().backup));
        QCOMPARE(db->count("srb"), 5);
        const QList<QVariantList> stored =
            db->rows("select srname, srje, srdate, srydName, srydid from srb order by srdate");
        QCOMPARE(stored.size(), 5);
        QCOMPARE(stored.at(0).at(0).toString(), QStringLiteral("苹果"));
        QCOMPARE(stored.at(0).at(1).toDouble(), 1200.5);
        QCOMPARE(stored.at(2).at(1).toDouble(), 100.0);
        // Only the date part is compared, as the stored value may carry a time.
        QCOMPARE(stored.at(3).at(2).toString().left(10), QStringLiteral("2024-09-04"));
        QCOMPARE(stored.at(0).at(4).toString(), QStringLiteral("0000000000000001"));
        // No plot was created, since the unknown one was skipped.
        QCOMPARE(db->count("ydb"), 2);
        // Exactly one xgjl entry for the wizard window.
        QCOMPARE(db->rows("select count(*) from xgjl where hWindow='frmSJDR'").first().first().toInt(), 1);
        w->button(QWizard::FinishButton)->click();
        QCOMPARE(w->result(), int(QDialog::Accepted));
    }

    // The options judge every row again: a missing plot made from the file, an amount kept as the file has it.
    void optionsJudgeAgain()
    {
        auto w = openWizard(incomeCsv("income.csv"));
        toPreview(*w);
        PreviewModel *model = w->previewModel();
        // Sheet row 6 names 北园, the plot that init leaves out.
        const int unknown = modelRow(*w, 6);
        QCOMPARE(cell(*w, unknown, PreviewModel::Verdict), QStringLiteral("有问题"));
        // Toggling the option judges every row again at once.
        w->chkCreateMissing->setChecked(true);
        QVERIFY(w->rows()->options().createMissing);
        QCOMPARE(cell(*w, unknown, PreviewModel::Verdict), QStringLiteral("可导入"));
        QVERIFY(cell(*w, unknown, model->reasonsColumn()).contains(QStringLiteral("将新建园地“北园”")));
        // Row 6 turns ready; rows 4 and 5 remain problems.
        QVERIFY(w->lblSummary->text().startsWith(QStringLiteral("共6行：可导入4行，有问题2行")));
        w->chkKeepAmounts->setChecked(true);
        QVERIFY(w->rows()->options().keepFileAmounts);
        QVERIFY(w->rows()->options().createMissing);
        w->chkCreateMissing->setChecked(false);
        // Unchecking createMissing makes row 6 a problem again, with keepFileAmounts still set.
        QCOMPARE(cell(*w, unknown, PreviewModel::Verdict), QStringLiteral("有问题"));
        w->chkCreateMissing->setChecked(true);
        // The two others skipped: the import makes the plot.
        model->setSkipped({modelRow(*w, 4), modelRow(*w, 5)}, true);
        QVERIFY(w->button(QWizard::CommitButton)->isEnabled());
        w->next();
        QCOMPARE(w->currentId(), int(frmSJDR::DonePage));
        // One plot made, and 6 rows less 2 skipped give 4 records.
        QCOMPARE(w->outcome().masters, 1);
        QVERIFY(w->lblOutcome->text().contains(QStringLiteral("新建1条")));
        QCOMPARE(db->count("srb"), 4);
        QCOMPARE(db->rows("select count(*) from ydb where ydName=?", {QStringLiteral("北园")}).first().first().toInt(), 1);
    }

    // Stopping the reading or the import leaves nothing behind.
    void cancelLeavesNothing()
    {
        QList<QStringList> lines{IncomeHeaders};
        // Large enough for the progress window to appear, which cancelProgressOf waits for; rows
        // alternate between the two existing plots with valid dates, so all 2500 are ready.
        for (int i = 0; i < 2500; ++i)
            lines << QStringList{i % 2 ? "东园" : "西园", QStringLiteral("收入%1").arg(i), QString::number(i + 1),
                                 "2024-08-01", ""};
        const QString path = file("many.csv");
        writeCsv(path, lines);
        auto w = openWizard(path);
        w->next();
        QCOMPARE(w->currentId(), int(frmSJDR::ColumnsPage));
        // Cancelling while rows are read keeps the columns page with no rows and no message.
        cancelProgressOf(w.get());
        w->next();
        QCOMPARE(w->currentId(), int(frmSJDR::ColumnsPage));
        QVERIFY(!w->rows());
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join('|')));

        // Read again without a cancel, every row is ready.
        w->next();
        QCOMPARE(w->currentId(), int(frmSJDR::PreviewPage));
        QCOMPARE(w->rows()->count(State::Ready), 2500);
        // This cancel stops the import itself, which is started by next() on the preview page.
        cancelProgressOf(w.get());
        w->next();
        QCOMPARE(w->currentId(), int(frmSJDR::PreviewPage));
        QVERIFY(w->outcome().cancelled);
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().text, QStringLiteral("导入已取消，没有导入任何记录。"));
        // Nothing is stored: no records, no drjl row and no xgjl entry.
        QCOMPARE(db->count("srb"), 0);
        QCOMPARE(db->count("drjl"), 0);
        QCOMPARE(db->rows("select count(*) from xgjl where hWindow='frmSJDR'").first().first().toInt(), 0);
        // A backup path was chosen, but its file is gone.
        QVERIFY(!w->outcome().backup.isEmpty());
        QVERIFY(!QFile::exists(w->outcome().backup));
        // Nothing remembered either.
        QSettings settings(QStringLiteral("ZemvarOrchard"), QStringLiteral("ZemvarOrchard"));
        // The key built from kind and headers is absent, so a cancelled import remembers no column
        // match.
        QVERIFY(!settings.contains(frmSJDR::settingsKey(Kind::SR, IncomeHeaders)));
        // Going back and forth reads the file again.
        w->back();
        QCOMPARE(w->currentId(), int(frmSJDR::ColumnsPage));
    }

    // The list of imports, and an undo that asks first and takes exactly that import's records out.
    void importListAndUndo()
    {
        {
            auto w = openWizard(incomeCsv("first.csv"));
            toPreview(*w);
            // Rows 4, 5 and 6 are skipped, so the first import stores 3 records.
            w->previewModel()->setSkipped({modelRow(*w, 4), modelRow(*w, 5), modelRow(*w, 6)}, true);
            w->next();
            QCOMPARE(w->outcome().records, 3);
        }
        const QString second = file("second.csv");
        writeCsv(second, {IncomeHeaders, {"西园", "核桃", "45", "2024-10-01", ""}});
        {
            auto w = openWizard(second);
            toPreview(*w);
            w->next();
            QCOMPARE(w->outcome().records, 1);
        }
        QCOMPARE(db->count("srb"), 4);

        // A wizard with no file open, used only for its button that opens the list of imports.
        auto w = std::make_unique<frmSJDR>();
        QStringList seen;
        int step = 0;
        // Runs while the list dialog is open, through ui->onDialog. Columns 1 to 6 are joined per
        // line; column 0 holds the time and column 7 the backup.
        const auto inspect = [&](frmDRJL *list) {
            QAbstractItemModel *m = list->grdImports->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList line;
                for (int c = 1; c <= 6; ++c)
                    line << m->index(r, c).data().toString();
                seen << line.join('|');
                // Each import names the backup made before it, as the log keeps it.
                const QString backup = m->index(r, 7).data().toString();
                QVERIFY2(backup.contains(ImportStore::BeforeImportLabel), qPrintable(backup));
                // Each backup name appears in exactly one drjl row.
                QCOMPARE(db->rows("select count(*) from drjl where drBackup=?", {backup})[0][0].toInt(), 1);
            }
            QCOMPARE(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("导入前备份"));
            QVERIFY(QDateTime::fromString(m->index(0, 0).data().toString(), "yyyy-MM-dd HH:mm:ss").isValid());
            // Newest first: the second file's import selected. Not undone when the answer is no.
            QCOMPARE(list->grdImports->selectionModel()->selectedRows().first().row(), 0);
            // The answer to the confirmation is queued before the click that asks.
            ui->answers.enqueue(QMessageBox::No);
            list->cmdUndo->click();
            QCOMPARE(ui->lastMessage().icon, Ui::Icon::Question);
            QVERIFY(ui->lastMessage().text.contains("second.csv"));
            QCOMPARE(db->count("srb"), 4);
            // The older one undone.
            list->grdImports->selectRow(1);
            ui->answers.enqueue(QMessageBox::Yes);
            // Row 1 is the older first.csv import; answering Yes removes its 3 records.
            list->cmdUndo->click();
            QCOMPARE(ui->lastMessage().icon, Ui::Icon::Information);
            QVERIFY(ui->lastMessage().text.startsWith(QStringLiteral("已撤销导入：删除3条收入信息")));
            QCOMPARE(m->index(1, 6).data().toString(), ImportStore::Undone);
            QCOMPARE(m->index(0, 6).data().toString(), ImportStore::Imported);
            list->grdImports->selectRow(1);
            // Undo is disabled for a row already undone and enabled for one still imported.
            QVERIFY(!list->cmdUndo->isEnabled());
            list->grdImports->selectRow(0);
            QVERIFY(list->cmdUndo->isEnabled());
            ++step;
        };
        // Every dialog closes as rejected; the list is inspected before it closes.
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *list = qobject_cast<frmDRJL *>(dialog))
                inspect(list);
            return int(QDialog::Rejected);
        };
        w->cmdImports->click();
        QCOMPARE(step, 1);
        QCOMPARE(ui->dialogsRun, QStringList{"frmDRJL"});
        // Lines are taken before the undo, newest first.
        QCOMPARE(seen, (QStringList{"管理员|second.csv|收入信息|1|0|导入", "管理员|first.csv|收入信息|3|0|导入"}));
        const QList<QVariantList> left = db->rows("select srname from srb");
        QCOMPARE(left.size(), 1);
        // Only the second import's record remains, and the plots are left as they were.
        QCOMPARE(left.first().first().toString(), QStringLiteral("核桃"));
        QCOMPARE(db->count("ydb"), 2);
    }

    void menuEntryForAdministratorsOnly_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("opens");
        QTest::newRow("administrator") << AdministratorRight << true;
        // Any right other than AdministratorRight counts as an ordinary user.
        QTest::newRow("ordinary user") << QStringLiteral("普通用户") << false;
    }
    void menuEntryForAdministratorsOnly()
    {
        QFETCH(QString, right);
        QFETCH(bool, opens);
        session().CurrentUserRight = right;
        {
            // The main window is destroyed at the end of this block, before runMenuEntry is
            // called.
            frmMain main;
            QAction *entry = main.menuEntry("sjdr");
            QVERIFY(entry);
            QCOMPARE(entry->text(), QStringLiteral("数据导入"));
            // The entry exists for both rights but is visible only to administrators.
            QCOMPARE(entry->isVisible(), opens);
        }
        const MenuRun run = runMenuEntry("sjdr");
        // Run anyway, the entry opens frmSJDR only for an administrator, and in both cases over
        // the main window.
        QCOMPARE(run.windows, opens ? QStringList{"frmSJDR"} : QStringList{});
        QVERIFY(run.overMainWindow);
    }
};

// Runs initTestCase once, then each private slot in order with init before it; the moc include is
// needed because the class with Q_OBJECT sits in this source file.
QTEST_MAIN(TestImportWizard)
#include "tst_import_wizard.moc"
