/*
 * Runs a four-page import wizard: choose a file, sheet, encoding, kind and first data row; match
 * sheet columns to the kind's fields; preview and correct every row; then import and report.
 * openFile creates m_reader; loadSheet and readHead fill m_head with the sheet's first rows;
 * proposeLayout picks the header row and kind; takeHeaders sets m_headers from them. fillColumns
 * maps each column to a field in m_fieldOf, from a saved match or from the header texts. Leaving
 * that page, readRows reads the whole sheet into m_rows, which fillPreview wraps in a
 * PreviewModel; runImport hands m_rows to the store and saves the match. SjdrPage lets each page's
 * completeness, leave check and entry be lambdas set by the window.
 */
#include "import/frmsjdr.h"

#include "data/kinds.h"
#include "import/columns.h"
#include "import/csvreader.h"
#include "import/frmdrjl.h"
#include "import/previewmodel.h"
#include "import/recordcheck.h"
#include "shell/csvexport.h"
#include "shell/logo.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWizardPage>

#include <functional>

namespace {

// A wizard page whose completeness, check on leaving and filling on entering are the window's to say.
class SjdrPage : public QWizardPage {
public:
    // When unset, the page always counts as complete.
    std::function<bool()> complete;
    // Runs when the user goes forward from the page. Returning false keeps the wizard on the page.
    std::function<bool()> validate;
    // Runs each time the wizard enters the page going forward, so the page is refilled from the
    // window's current state every time.
    std::function<void()> enter;

    bool isComplete() const override { return complete ? complete() : true; }
    bool validatePage() override { return validate ? validate() : true; }
    void initializePage() override
    {
        if (enter)
            enter();
    }
    // Makes the wizard ask isComplete again and enable or disable Next to match.
    void tellChanged() { emit completeChanged(); }
};

// The cast assumes the page under id was built as an SjdrPage, as each page set in the constructor
// is.
SjdrPage *stepPage(QWizard *wizard, int id)
{
    return static_cast<SjdrPage *>(wizard->page(id));
}

const QString NotImported = QStringLiteral("（不导入）");
const QColor UnmatchedTint(0xff, 0xf2, 0xb3);
const QColor DuplicateTint(0xff, 0xd6, 0xa8);

// Column letters as spreadsheet programs show them: 1 → A, 28 → AB.
QString columnLetters(int column)
{
    // Counts in base 26 with no zero digit. For 28: (28-1)%26 = 1 gives B, then n = 27/26 = 1 and
    // (1-1)%26 = 0 gives A, which yields AB. A column of 0 or less gives an empty string.
    QString letters;
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

// In one pass over the cells: a row may be as wide as the readers allow.
QStringList rowTexts(const Import::Row &row, int width)
{
    // Cells are 1-based; a cell outside 1..width is dropped and a gap stays an empty string. For
    // width 3 with cells in columns 1 and 3, the result is ["a", "", "c"], trimmed. A negative
    // width gives an empty list.
    QStringList texts(std::max(width, 0));
    for (const Import::Cell &cell : row.cells)
        if (cell.column >= 1 && cell.column <= width)
            texts[cell.column - 1] = cell.text.trimmed();
    return texts;
}

int matchedCount(const ImportColumns::Proposal &p)
{
    // Counts the sheet columns the proposal gave a field; -1 marks a column without one.
    return int(std::count_if(p.fieldOf.cbegin(), p.fieldOf.cend(), [](int f) { return f >= 0; }));
}

// A progress window with a cancel button, shown at once; ticking it lets the window repaint and hear the
// cancel.
class Progress {
public:
    // A maximum of 0 shows a busy bar. The window is modal to the wizard.
    Progress(QWidget *parent, const QString &label, int maximum)
        : m_dialog(label, QStringLiteral("取消"), 0, maximum, parent)
    {
        m_dialog.setObjectName(QStringLiteral("ImportProgress"));
        m_dialog.setWindowTitle(QStringLiteral("数据导入"));
        m_dialog.setWindowModality(Qt::WindowModal);
        // No delay, plus show and processEvents, so the window paints before the slow work starts.
        m_dialog.setMinimumDuration(0);
        // Reaching the maximum neither hides nor resets the window, so wasCanceled stays readable
        // until the Progress is destroyed.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setMinimumWidth(360);
        m_dialog.setValue(0);
        m_dialog.show();
        QCoreApplication::processEvents();
    }
    // How far a reader is (done of total; total 0 when it cannot tell).
    bool step(qint64 done, qint64 total)
    {
        // A known total is shown in thousandths; for example, 3 of 8 gives 375. An unknown total
        // switches to the busy bar once.
        if (total > 0) {
            if (m_dialog.maximum() != 1000)
                m_dialog.setRange(0, 1000);
            m_dialog.setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
        } else if (m_dialog.maximum() != 0) {
            m_dialog.setRange(0, 0);
        }
        QCoreApplication::processEvents();
        // False once cancel has been pressed; the caller is expected to stop.
        return !m_dialog.wasCanceled();
    }
    Import::ProgressFunction function()
    {
        // The function holds this Progress. Callers therefore clear the reader's progress function
        // before the Progress goes out of scope.
        return [this](qint64 done, qint64 total) { return step(done, total); };
    }
    bool tick(int value, const QString &label = {})
    {
        if (!label.isEmpty())
            m_dialog.setLabelText(label);
        // A busy bar (maximum 0) takes no value; only the label changes.
        if (m_dialog.maximum() > 0)
            m_dialog.setValue(std::min(value, m_dialog.maximum()));
        QCoreApplication::processEvents();
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};

} // namespace

// Sets up the wizard: its title, style, logo, button texts and size.
frmSJDR::frmSJDR(QWidget *parent) : QWizard(parent)
{
    setObjectName(QStringLiteral("frmSJDR"));
    setWindowTitle(QStringLiteral("数据导入"));
    setWizardStyle(QWizard::ModernStyle);
    // On the done page only Finish is left.
    setOption(QWizard::NoCancelButtonOnLastPage);
    setOption(QWizard::NoBackButtonOnLastPage);
    setPixmap(QWizard::LogoPixmap, QPixmap::fromImage(Logo::image(48)));
    setButtonText(QWizard::BackButton, QStringLiteral("< 上一步(&B)"));
    setButtonText(QWizard::NextButton, QStringLiteral("下一步(&N) >"));
    setButtonText(QWizard::CancelButton, QStringLiteral("取消"));
    setButtonText(QWizard::FinishButton, QStringLiteral("完成(&F)"));
    setButtonText(QWizard::CommitButton, QStringLiteral("导入(&I)"));
    WindowFit::resizeWithin(this, {980, 660});

    // The build functions return QWidget, so each page is cast back for setPage; the page ids are
    // what stepPage and the flow use.
    setPage(FilePage, static_cast<QWizardPage *>(buildFilePage()));
    setPage(ColumnsPage, static_cast<QWizardPage *>(buildColumnsPage()));
    setPage(PreviewPage, static_cast<QWizardPage *>(buildPreviewPage()));
    setPage(DonePage, static_cast<QWizardPage *>(buildDonePage()));
    setStartId(FilePage);
}

// Tears down the preview model.
frmSJDR::~frmSJDR()
{
    // The model reads the rows: it goes first.
    if (m_preview)
        grdPreview->setModel(nullptr);
    delete m_preview;
}

// ---------------------------------------------------------------- 选择文件

QWidget *frmSJDR::buildFilePage()
{
    // Builds the file page: the file box and browse button, sheet, encoding, kind, first data row
    // and the link to the import list.
    auto *p = new SjdrPage;
    p->setTitle(QStringLiteral("选择文件"));
    p->setSubTitle(QStringLiteral("选择要导入的表格文件（.xlsx、.xls 或 .csv）、其中的工作表和要导入成哪种记录。"));

    txtFile = new QLineEdit(p);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    cmdBrowse = new QPushButton(QStringLiteral("浏览(&O)…"), p);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setAutoDefault(false);
    cboSheet = new QComboBox(p);
    cboSheet->setObjectName(QStringLiteral("cboSheet"));
    cboEncoding = new QComboBox(p);
    cboEncoding->setObjectName(QStringLiteral("cboEncoding"));
    // The item data is the encoding enum, which showEncoding looks up with findData.
    cboEncoding->addItem(QStringLiteral("UTF-8"), int(Import::CsvReader::Encoding::Utf8));
    cboEncoding->addItem(QStringLiteral("GB18030（GBK、GB2312）"), int(Import::CsvReader::Encoding::Gb18030));
    cboEncoding->setToolTip(QStringLiteral("编码按整个文件判断：含有中文等非英文字符的行，多数符合哪种编码就按哪种读取"
                                           "（一样多时按 UTF-8）。"));
    lblEncoding = new QLabel(p);
    lblEncoding->setObjectName(QStringLiteral("lblEncoding"));
    lblEncoding->setWordWrap(true);
    cboKind = new QComboBox(p);
    cboKind->setObjectName(QStringLiteral("cboKind"));
    // Items go in AllKinds order with indexOf as data. proposeLayout uses indexOf as a combo
    // index, so the two must agree.
    for (Kind k : AllKinds)
        cboKind->addItem(Kinds::info(k).baseCaption, indexOf(k));
    cboKind->setPlaceholderText(QStringLiteral("（按表头自动识别）"));
    // No kind is chosen until one is detected or picked; fileComplete requires one.
    cboKind->setCurrentIndex(-1);
    cboKind->setMaxVisibleItems(KindCount);
    spnFirstRow = new QSpinBox(p);
    spnFirstRow->setObjectName(QStringLiteral("spnFirstRow"));
    spnFirstRow->setRange(1, 1048576);
    // Only a starting value; proposeLayout sets the row after the header it finds.
    spnFirstRow->setValue(2);
    lblHeaderRow = new QLabel(p);
    lblHeaderRow->setObjectName(QStringLiteral("lblHeaderRow"));
    lblHeaderRow->setWordWrap(true);
    cmdImports = new QPushButton(QStringLiteral("导入记录(&R)…"), p);
    cmdImports->setObjectName(QStringLiteral("cmdImports"));
    cmdImports->setAutoDefault(false);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(txtFile, 1);
    fileRow->addWidget(cmdBrowse);
    auto *rowRow = new QHBoxLayout;
    rowRow->addWidget(spnFirstRow);
    rowRow->addWidget(new QLabel(QStringLiteral("行开始"), p));
    rowRow->addStretch();
    auto *form = new QFormLayout;
    // A label shows its access key as a mark only with a buddy; a row whose field is a layout gets none from
    // the form, and its label would show the "&" itself.
    const auto labelFor = [p](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, p);
        label->setBuddy(buddy);
        return label;
    };
    form->addRow(labelFor(QStringLiteral("文件(&F)："), txtFile), fileRow);
    form->addRow(labelFor(QStringLiteral("工作表(&S)："), cboSheet), cboSheet);
    auto *encodingRow = new QHBoxLayout;
    encodingRow->addWidget(cboEncoding);
    encodingRow->addWidget(lblEncoding, 1);
    form->addRow(labelFor(QStringLiteral("编码(&E)："), cboEncoding), encodingRow);
    form->addRow(labelFor(QStringLiteral("导入为(&K)："), cboKind), cboKind);
    form->addRow(labelFor(QStringLiteral("数据从第(&D)"), spnFirstRow), rowRow);
    form->addRow(QString(), lblHeaderRow);
    cboSheet->setMinimumWidth(260);
    cboKind->setMinimumWidth(260);

    auto *hint = new QLabel(QStringLiteral("表头所在的行和记录种类会按表头的文字自动找出，请核对。"
                                           "导入前程序会自动备份数据，每次导入都可以在“导入记录”中撤销。"),
                            p);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cmdImports);
    bottom->addStretch();

    auto *layout = new QVBoxLayout(p);
    layout->addLayout(form);
    layout->addSpacing(12);
    layout->addWidget(hint);
    layout->addStretch();
    layout->addLayout(bottom);

    // Next is enabled only with an open reader, a kind and a header row.
    p->complete = [this] { return fileComplete(); };
    connect(cmdBrowse, &QPushButton::clicked, this, &frmSJDR::browse);
    // editingFinished also fires when the box loses focus. Comparing with m_path keeps the same
    // file from being opened twice.
    connect(txtFile, &QLineEdit::editingFinished, this, [this] {
        const QString path = txtFile->text().trimmed();
        if (!path.isEmpty() && path != m_path)
            openFile(path);
    });
    // The sheet box's signals are blocked while openFile refills it, so this fires only for a
    // user's choice after a file is open.
    connect(cboSheet, &QComboBox::currentIndexChanged, this, &frmSJDR::sheetChosen);
    // activated fires only for the user, so the index set in showEncoding never rereads the file.
    connect(cboEncoding, &QComboBox::activated, this, &frmSJDR::encodingChosen);
    showEncoding();
    // activated fires only for the user, so a kind set by proposeLayout leaves m_kindChosen false.
    // Any index change still updates Next, via the line below.
    connect(cboKind, &QComboBox::activated, this, &frmSJDR::kindChosen);
    connect(cboKind, &QComboBox::currentIndexChanged, p, &SjdrPage::tellChanged);
    // proposeLayout sets the spin box with signals blocked, so only the user's own edits mark the
    // row as chosen.
    connect(spnFirstRow, &QSpinBox::valueChanged, this, &frmSJDR::firstRowChosen);
    connect(cmdImports, &QPushButton::clicked, this, &frmSJDR::showImports);
    return p;
}

bool frmSJDR::fileComplete() const
{
    // The page counts as complete only with an open reader, a chosen kind and a non-empty header
    // list.
    return m_reader && cboKind->currentIndex() >= 0 && !m_headers.isEmpty();
}

std::optional<Kind> frmSJDR::kind() const
{
    if (cboKind->currentIndex() < 0)
        return std::nullopt;
    // currentData holds the kind's position in AllKinds.
    return AllKinds[cboKind->currentData().toInt()];
}

void frmSJDR::browse()
{
    // The dialog starts in the folder of the last file opened, if any.
    const QString path = Ui::services().openFileName(
        this, QStringLiteral("选择要导入的文件"), m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath(),
        QStringLiteral("表格文件 (*.xlsx *.xls *.csv);;Excel 工作簿 (*.xlsx);;Excel 97-2003 工作簿 (*.xls);;"
                       "CSV 文件 (*.csv);;所有文件 (*)"));
    if (!path.isEmpty())
        openFile(path);
}

// Opens a file and loads its first sheet.
bool frmSJDR::openFile(const QString &path)
{
    txtFile->setText(path);
    // Set first: the progress window takes the focus from the file box, which would open the file again.
    m_path = path;
    QString error;
    std::unique_ptr<Import::SheetReader> reader;
    {
        Progress progress(this, QStringLiteral("正在打开“%1”……").arg(QFileInfo(path).fileName()), 0);
        // The reader opens under a progress window that closes when this scope ends. Its progress
        // function is then cleared, because it holds the destroyed Progress.
        reader = Import::SheetReader::open(path, &error, progress.function());
    }
    if (reader)
        reader->setProgress({});
    // All previous state is dropped even when the open fails, so no old reader or headers remain
    // behind.
    m_reader.reset();
    m_head.clear();
    m_headers.clear();
    m_headerRow = 0;
    m_rowChosen = false;
    {
        const QSignalBlocker block(cboSheet);
        // Cleared with signals blocked, so sheetChosen does not fire for an empty box.
        cboSheet->clear();
    }
    if (!reader) {
        lblHeaderRow->clear();
        showEncoding();
        stepPage(this, FilePage)->tellChanged();
        if (!error.isEmpty()) // empty: the user stopped it
            Ui::message(this, error, Ui::Icon::Critical);
        return false;
    }
    m_reader = std::move(reader);
    showEncoding();
    {
        const QSignalBlocker block(cboSheet);
        // Filled with signals blocked; loadSheet(0) below loads the sheet once, instead of also
        // through sheetChosen.
        cboSheet->addItems(m_reader->sheets());
        cboSheet->setCurrentIndex(0);
    }
    return loadSheet(0);
}

void frmSJDR::sheetChosen(int index)
{
    // An index of -1 comes while the box is being cleared and is ignored.
    if (m_reader && index >= 0) {
        m_rowChosen = false;
        loadSheet(index);
    }
}

// The encoding row is for CSV files: what the whole file was found to be, and where it does not fit.
void frmSJDR::showEncoding()
{
    // Only a CSV reader has an encoding; for workbooks, or with no file, the box is disabled and
    // empty.
    auto *csv = dynamic_cast<Import::CsvReader *>(m_reader.get());
    cboEncoding->setEnabled(csv != nullptr);
    if (!csv) {
        const QSignalBlocker block(cboEncoding);
        cboEncoding->setCurrentIndex(-1);
        lblEncoding->setText(m_reader ? QStringLiteral("工作簿不需要选择编码。") : QString());
        return;
    }
    using Encoding = Import::CsvReader::Encoding;
    const Encoding encoding = csv->encoding();
    {
        const QSignalBlocker block(cboEncoding);
        // Set with signals blocked, so showing the encoding never counts as choosing it.
        cboEncoding->setCurrentIndex(cboEncoding->findData(int(encoding)));
    }
    const QString name = Import::CsvReader::encodingName(encoding);
    // A non-zero line means reading will stop there, and the label says so.
    const int misfit = csv->firstMisfit(encoding);
    if (misfit == 0)
        lblEncoding->setText(QStringLiteral("整个文件都是 %1 编码的文字。").arg(name));
    else
        lblEncoding->setText(QStringLiteral("第%1行不是 %2 编码的文字，读到这一行时会停下；请核对这一行，"
                                            "或改选编码。")
                                 .arg(misfit)
                                 .arg(name));
}

// Rereads a CSV file in the encoding the user picked.
void frmSJDR::encodingChosen(int index)
{
    auto *csv = dynamic_cast<Import::CsvReader *>(m_reader.get());
    if (!csv || index < 0)
        return;
    // Picking the encoding already in use changes nothing.
    const auto encoding = Import::CsvReader::Encoding(cboEncoding->itemData(index).toInt());
    if (encoding == csv->encoding())
        return;
    // The reader starts the sheet again in the new encoding, so the head is read afresh. Clearing
    // m_rowChosen lets the header row be proposed again for the new text.
    csv->setEncoding(encoding);
    showEncoding();
    m_rowChosen = false;
    loadSheet(0);
}

// Reads the head of a sheet and proposes its layout.
bool frmSJDR::loadSheet(int index)
{
    m_head.clear();
    m_headDone = false;
    m_headers.clear();
    m_headerRow = 0;
    bool ok = m_reader->selectSheet(index);
    if (ok) {
        readHead(0);
        // A cancelled read leaves no head and no headers, so the page stays incomplete.
        if (m_reader->cancelled()) {
            m_head.clear();
            lblHeaderRow->setText(QStringLiteral("读取已取消。"));
            stepPage(this, FilePage)->tellChanged();
            return false;
        }
        // A reader error fails the load only when no row came before it; rows read before an error
        // are still used.
        ok = !m_head.isEmpty() || m_reader->error().isEmpty();
    }
    if (!ok) {
        lblHeaderRow->clear();
        stepPage(this, FilePage)->tellChanged();
        Ui::message(this, m_reader->error(), Ui::Icon::Critical);
        return false;
    }
    // An empty sheet is not an error, but with no headers Next stays disabled.
    if (m_head.isEmpty()) {
        lblHeaderRow->setText(QStringLiteral("这张工作表是空的。"));
        stepPage(this, FilePage)->tellChanged();
        return true;
    }
    proposeLayout();
    return true;
}

// Reads the sheet's first rows: the header search's, and on to untilRow for the samples after a header
// further down. Past the search's rows only the last row above the samples is kept, so a first row far down
// holds no more in memory than one near the top.
void frmSJDR::readHead(int untilRow)
{
    // Enough rows for the header search plus two samples below it.
    const int kept = HeaderSearchRows + 2;
    // Reading goes on until enough rows are held, or until the last held row reaches untilRow. It
    // never goes past the end of the sheet.
    const auto more = [&] {
        return !m_headDone && (m_head.size() < kept || (!m_head.isEmpty() && m_head.last().number < untilRow));
    };
    if (!more())
        return;
    // The window and the reader's progress function exist only while there is reading to do. The
    // scope guard is declared after the Progress, so it clears the function before the Progress is
    // destroyed.
    Progress progress(this, QStringLiteral("正在读取“%1”的开头……").arg(QFileInfo(m_path).fileName()), 0);
    m_reader->setProgress(progress.function());
    const auto quiet = qScopeGuard([this] { m_reader->setProgress({}); });
    while (more()) {
        Import::Row row;
        if (!m_reader->next(row)) {
            // Remembered, so later calls do not ask the reader for rows past the end.
            m_headDone = true;
            break;
        }
        // Beyond the kept rows, the held last row is overwritten while its number is below
        // untilRow - 2. The head then stays at a few rows more than kept, however far down
        // untilRow is.
        if (m_head.size() > kept && m_head.last().number < untilRow - 2)
            m_head.last() = std::move(row);
        else
            m_head << row;
    }
}

// The header is the row among the first ones whose texts name the most fields (a title above it names
// none); without a kind chosen, the kind is the one those texts name best.
void frmSJDR::proposeLayout()
{
    // A kind the user chose is the only one scored; otherwise every kind competes.
    QList<Kind> kinds;
    if (m_kindChosen && kind())
        kinds << *kind();
    else
        kinds = QList<Kind>(AllKinds.cbegin(), AllKinds.cend());
    int bestRow = -1;
    int bestScore = 0;
    double bestShare = 0;
    // Used only when some row scores. With no match, the kind box is left as it was.
    Kind bestKind = kinds.first();
    // Only the first HeaderSearchRows held rows can be the header; later held rows are for
    // samples.
    const int searched = int(std::min<qsizetype>(m_head.size(), HeaderSearchRows));
    for (int r = 0; r < searched; ++r) {
        // Each row is scored over its own width.
        const QStringList texts = rowTexts(m_head.at(r), m_head.at(r).lastColumn());
        for (Kind k : std::as_const(kinds)) {
            const int score = matchedCount(ImportColumns::propose(k, texts));
            if (score == 0)
                continue;
            // Of two kinds the header names as many fields of, the one with fewer fields is meant.
            const double share = double(score) / double(ImportColumns::fields(k).size());
            // Strict comparisons keep the earlier row, and the earlier kind, on a full tie. For
            // example, both kinds scoring 3 with 10 and 4 fields gives shares 0.3 and 0.75, so the
            // 4-field kind wins.
            if (score > bestScore || (score == bestScore && share > bestShare)) {
                bestRow = r;
                bestScore = score;
                bestShare = share;
                bestKind = k;
            }
        }
    }
    // Set with signals blocked, so a detected kind does not count as the user's choice.
    if (bestRow >= 0 && !(m_kindChosen && kind())) {
        const QSignalBlocker block(cboKind);
        cboKind->setCurrentIndex(indexOf(bestKind));
    }
    // With no header found, the first held row is taken as the header, and data starts on the row
    // after it.
    const int headerNumber = bestRow >= 0 ? m_head.at(bestRow).number : m_head.first().number;
    {
        // Blocked so that a proposed row does not mark the row as chosen by the user.
        const QSignalBlocker block(spnFirstRow);
        spnFirstRow->setValue(headerNumber + 1);
    }
    takeHeaders();
}

// The headers are the last row with anything in it above the first data row.
void frmSJDR::takeHeaders()
{
    const int first = spnFirstRow->value();
    // Reads on to two rows past the first data row, so fillColumns has its two samples.
    readHead(first + 2);
    m_headerRow = 0;
    int headerIndex = -1;
    // headerIndex is the last held row numbered before the first data row, or -1 if none is.
    for (int i = 0; i < m_head.size() && m_head.at(i).number < first; ++i)
        headerIndex = i;
    int width = 0;
    // The width spans the header and every held row below it, so data columns with no header text
    // still get a slot.
    for (int i = std::max(headerIndex, 0); i < m_head.size(); ++i)
        width = std::max(width, m_head.at(i).lastColumn());
    m_headers.clear();
    if (headerIndex >= 0) {
        m_headerRow = m_head.at(headerIndex).number;
        m_headers = rowTexts(m_head.at(headerIndex), width);
    } else {
        // Without a header, every column gets an empty header, so there is one slot per column. A
        // width of 0 leaves the page incomplete.
        for (int c = 0; c < width; ++c)
            m_headers << QString();
    }
    if (m_headerRow > 0) {
        QStringList shown;
        for (const QString &h : std::as_const(m_headers))
            if (!h.isEmpty())
                shown << h;
        lblHeaderRow->setText(QStringLiteral("表头在第%1行：%2").arg(m_headerRow).arg(shown.join(QStringLiteral("、"))));
    } else {
        lblHeaderRow->setText(QStringLiteral("数据上方没有表头，请在下一步逐列选择要导入的字段。"));
    }
    // The header list may have become empty or non-empty, so Next is updated.
    stepPage(this, FilePage)->tellChanged();
}

void frmSJDR::kindChosen(int)
{
    // From now on proposeLayout scores only this kind.
    m_kindChosen = true;
    // A header the chosen kind names better may be another row, unless the user set the row.
    if (m_reader && !m_head.isEmpty() && !m_rowChosen)
        proposeLayout();
    stepPage(this, FilePage)->tellChanged();
}

void frmSJDR::firstRowChosen(int)
{
    // The header is now taken from the row the user set, and is no longer searched for.
    m_rowChosen = true;
    if (m_reader && !m_head.isEmpty())
        takeHeaders();
}

void frmSJDR::showImports()
{
    // The list lives on the stack for the length of the modal dialog.
    frmDRJL list(this);
    Ui::services().execDialog(&list);
}

// ---------------------------------------------------------------- 匹配列

QWidget *frmSJDR::buildColumnsPage()
{
    // Builds the column-matching page: an explanatory label and a grid of sheet columns with a
    // field box in each row.
    auto *p = new SjdrPage;
    p->setTitle(QStringLiteral("匹配列"));
    p->setSubTitle(QStringLiteral("为表格的每一列选择它要导入到的字段；不需要的列选“（不导入）”。"));
    grdColumns = new QTableWidget(0, 6, p);
    grdColumns->setObjectName(QStringLiteral("grdColumns"));
    grdColumns->setHorizontalHeaderLabels({QStringLiteral("列"), QStringLiteral("表头"), QStringLiteral("示例1"),
                                           QStringLiteral("示例2"), QStringLiteral("导入到字段"), QStringLiteral("说明")});
    grdColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdColumns->setSelectionMode(QAbstractItemView::NoSelection);
    grdColumns->verticalHeader()->hide();
    grdColumns->horizontalHeader()->setStretchLastSection(true);
    lblColumns = new QLabel(p);
    lblColumns->setObjectName(QStringLiteral("lblColumns"));
    lblColumns->setWordWrap(true);
    auto *layout = new QVBoxLayout(p);
    layout->addWidget(lblColumns);
    layout->addWidget(grdColumns, 1);

    // The match is rebuilt from the saved choice or from the header texts on every forward entry.
    p->enter = [this] { fillColumns(); };
    // Next needs at least one column going to a field.
    p->complete = [this] { return std::any_of(m_fieldOf.cbegin(), m_fieldOf.cend(), [](int f) { return f >= 0; }); };
    // Leaving forward reads the whole sheet; a failed or empty read keeps the user here.
    p->validate = [this] { return readRows(); };
    return p;
}

// Keyed by kind and by a key made from the headers, so a saved match returns only for a sheet
// whose headers give the same key.
QString frmSJDR::settingsKey(Kind kind, const QStringList &headers)
{
    return QStringLiteral("importColumns/%1/%2").arg(kindCode(kind), ImportColumns::layoutKey(headers));
}

void frmSJDR::fillColumns()
{
    // The file page cannot be left without a kind, so one is set here.
    const Kind k = *kind();
    const QList<ImportColumns::Field> &fields = ImportColumns::fields(k);
    const ImportColumns::Proposal proposal = ImportColumns::propose(k, m_headers);
    m_fieldOf = proposal.fieldOf;
    m_proposedDuplicates = proposal.duplicates;
    m_proposedUnmatched = proposal.unmatched;

    const QString remembered = QSettings(QStringLiteral("ZemvarOrchard"), QStringLiteral("ZemvarOrchard"))
                                   .value(settingsKey(k, m_headers))
                                   .toString();
    // The saved text is used only when deserialise accepts it for this kind and this number of
    // columns.
    const std::optional<ImportColumns::Mapping> mapping =
        remembered.isEmpty() ? std::nullopt : ImportColumns::deserialise(k, remembered, int(m_headers.size()));
    // Saved field names are looked up by column name; a name no field has leaves its column not
    // imported. The proposal's duplicates and unmatched lists are still used for marking.
    if (mapping) {
        for (int c = 0; c < m_headers.size(); ++c) {
            const QString column = mapping->columns.value(c);
            m_fieldOf[c] = -1;
            for (int f = 0; f < fields.size() && !column.isEmpty(); ++f)
                if (fields.at(f).column.name == column)
                    m_fieldOf[c] = f;
        }
        lblColumns->setText(QStringLiteral("已按上次导入同样表头的表格时的选择匹配好，请核对。"));
    } else {
        lblColumns->setText(QStringLiteral("已按表头的文字自动匹配，请核对；标色的列没有找到对应的字段或表头重复。"));
    }

    // The samples: the first two rows of data.
    QList<const Import::Row *> samples;
    // The samples come from the head, which takeHeaders read to two rows past the first data row.
    for (const Import::Row &row : std::as_const(m_head))
        if (row.number >= spnFirstRow->value() && samples.size() < 2)
            samples << &row;

    grdColumns->clearContents();
    grdColumns->setRowCount(int(m_headers.size()));
    for (int c = 0; c < m_headers.size(); ++c) {
        const auto item = [](const QString &text) { return new QTableWidgetItem(text); };
        auto *letter = item(columnLetters(c + 1));
        letter->setTextAlignment(Qt::AlignCenter);
        grdColumns->setItem(c, 0, letter);
        grdColumns->setItem(c, 1, item(m_headers.at(c)));
        for (int s = 0; s < 2; ++s)
            grdColumns->setItem(c, 2 + s, item(s < samples.size() ? samples.at(s)->text(c + 1) : QString()));
        auto *box = new QComboBox;
        box->setObjectName(QStringLiteral("cboField_%1").arg(c + 1));
        box->addItem(NotImported, -1);
        for (int f = 0; f < fields.size(); ++f)
            box->addItem(fields.at(f).caption, f);
        // Index 0 is the not-imported item with data -1, so field f sits at index f + 1.
        box->setCurrentIndex(m_fieldOf.at(c) + 1);
        box->setMaxVisibleItems(20);
        // Connected after the starting index is set, so filling the grid does not call
        // fieldChosen.
        connect(box, &QComboBox::currentIndexChanged, this, [this, c](int index) { fieldChosen(c, index); });
        grdColumns->setCellWidget(c, 4, box);
        grdColumns->setItem(c, 5, item(QString()));
    }
    grdColumns->resizeColumnsToContents();
    // The field column is kept at least 180 wide, and the header and sample columns at most 220,
    // whatever their contents.
    grdColumns->setColumnWidth(4, std::max(grdColumns->columnWidth(4), 180));
    for (int c = 1; c <= 3; ++c)
        grdColumns->setColumnWidth(c, std::min(grdColumns->columnWidth(c), 220));
    markColumns();
    stepPage(this, ColumnsPage)->tellChanged();
}

// The headers the match could not place, and the columns left out, told beside them.
void frmSJDR::markColumns()
{
    // Sets each column's note and header tint from the current match.
    const QList<ImportColumns::Field> &fields = ImportColumns::fields(*kind());
    for (int c = 0; c < m_headers.size(); ++c) {
        QString note;
        QColor tint;
        // Headers are compared after normalise, and only the later of two equal headers is
        // flagged.
        const QString key = ImportColumns::normalise(m_headers.at(c));
        int sameAs = -1;
        for (int o = 0; o < c && sameAs < 0 && !key.isEmpty(); ++o)
            if (ImportColumns::normalise(m_headers.at(o)) == key)
                sameAs = o;
        // The checks run in order: same header as an earlier column, then a proposal duplicate,
        // then an unmatched header, then no header. All but the first apply only while the column
        // has no field, so choosing one clears the note.
        if (sameAs >= 0) {
            note = QStringLiteral("与%1列的表头相同").arg(columnLetters(sameAs + 1));
            tint = DuplicateTint;
        } else if (m_proposedDuplicates.contains(c) && m_fieldOf.at(c) < 0) {
            note = QStringLiteral("与前面一列对应同一字段");
            tint = DuplicateTint;
        } else if (m_proposedUnmatched.contains(c) && m_fieldOf.at(c) < 0) {
            note = QStringLiteral("没有找到对应的字段");
            tint = UnmatchedTint;
        } else if (m_headers.at(c).isEmpty() && m_fieldOf.at(c) < 0) {
            note = QStringLiteral("没有表头");
        }
        // A copied field gets its note only when no other note applies.
        if (note.isEmpty() && m_fieldOf.at(c) >= 0 && fields.at(m_fieldOf.at(c)).copied)
            note = QStringLiteral("选中的信息已存在时，按已有信息导入");
        QTableWidgetItem *header = grdColumns->item(c, 1);
        // An invalid colour gives an empty brush, which clears any earlier tint.
        header->setBackground(tint.isValid() ? QBrush(tint) : QBrush());
        grdColumns->item(c, 5)->setText(note);
    }
}

// Selects a field for a column as the user would.
bool frmSJDR::chooseField(int column, int field)
{
    auto *box = qobject_cast<QComboBox *>(grdColumns->cellWidget(column, 4));
    if (!box)
        return false;
    // This goes through fieldChosen, which may refuse the choice. The return value says whether it
    // stuck; an out-of-range column gives -2, which no field equals.
    box->setCurrentIndex(field + 1);
    return m_fieldOf.value(column, -2) == field;
}

// Records the user's field choice for a column.
void frmSJDR::fieldChosen(int column, int comboIndex)
{
    auto *box = qobject_cast<QComboBox *>(grdColumns->cellWidget(column, 4));
    const int field = box->itemData(comboIndex).toInt();
    // Not importing (-1) never conflicts; any real field may belong to only one column.
    const qsizetype other = field >= 0 ? m_fieldOf.indexOf(field) : -1;
    if (other >= 0 && other != column) {
        const QString caption = ImportColumns::fields(*kind()).at(field).caption;
        {
            const QSignalBlocker block(box);
            // Put back with signals blocked, so the refusal does not re-enter this method.
            box->setCurrentIndex(m_fieldOf.at(column) + 1);
        }
        Ui::message(this,
                    QStringLiteral("“%1”已由%2列（%3）导入，一个字段只能对应一列。")
                        .arg(caption, columnLetters(int(other) + 1), m_headers.at(other)),
                    Ui::Icon::Exclamation);
        return;
    }
    m_fieldOf[column] = field;
    markColumns();
    stepPage(this, ColumnsPage)->tellChanged();
}

// Reads every row of the sheet into the preview, each judged as it comes; false when the reading failed or
// was stopped.
bool frmSJDR::readRows()
{
    // The check uses the options set on the preview page, which stay as set across visits.
    const Kind k = *kind();
    std::unique_ptr<Import::RecordCheck> check =
        Import::RecordCheck::prepare(k, {chkCreateMissing->isChecked(), chkKeepAmounts->isChecked()});
    if (!check)
        return false; // the gateway has told why
    // The old model reads the old rows, so it is dropped before m_rows is replaced.
    if (m_preview) {
        grdPreview->setModel(nullptr);
        delete m_preview;
        m_preview = nullptr;
    }
    m_rows = std::make_unique<Import::ImportRows>(std::move(check));
    // The sheet is selected again so reading starts from its top.
    bool ok = m_reader->selectSheet(cboSheet->currentIndex());
    bool stopped = false;
    if (ok) {
        Progress progress(this, QStringLiteral("正在读取“%1”……").arg(QFileInfo(m_path).fileName()), 0);
        m_reader->setProgress(progress.function());
        // The callback gets the count of rows read. The window has no maximum, so only its label
        // moves, and returning false stops the read.
        ok = Import::readInto(*m_reader, spnFirstRow->value(), m_fieldOf, *m_rows, [&](int read) {
            stopped = !progress.tick(read, QStringLiteral("正在读取“%1”：已读取%2行……").arg(QFileInfo(m_path).fileName()).arg(read));
            return !stopped;
        });
        m_reader->setProgress({});
        // A cancel pressed through the reader's own progress function also counts as stopped.
        stopped = stopped || m_reader->cancelled();
    }
    // Taken before the head is read again.
    const QString error = m_reader->error();
    // The head is read again from the start, for the samples when the user goes back.
    m_head.clear();
    m_headDone = false;
    if (m_reader->selectSheet(cboSheet->currentIndex()))
        readHead(spnFirstRow->value() + 2);
    // A cancel during the reread leaves no head at all, so no partial samples are kept.
    if (m_reader->cancelled()) {
        m_head.clear();
        m_headDone = false;
    }
    // A stop by the user ends quietly; only a real failure is shown.
    if (!ok) {
        m_rows.reset();
        if (!stopped)
            Ui::message(this, error, Ui::Icon::Critical);
        return false;
    }
    // Rows with nothing in the chosen columns give an empty result, which keeps the user on this
    // page.
    if (m_rows->size() == 0) {
        m_rows.reset();
        Ui::message(this, QStringLiteral("从第%1行起，选中的列里没有数据可以导入。").arg(spnFirstRow->value()),
                    Ui::Icon::Exclamation);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- 预览

QWidget *frmSJDR::buildPreviewPage()
{
    // Builds the preview page: the import options, the filter and skip tools, the preview grid and
    // a summary line.
    auto *p = new SjdrPage;
    p->setTitle(QStringLiteral("预览"));
    p->setSubTitle(QStringLiteral("每一行导入后的样子。有问题的格子标为红色：双击改正，或选中后跳过这些行。"));
    // As the commit page, its Next button is the import button and there is no way back after it.
    p->setCommitPage(true);

    grdPreview = new QTableView(p);
    grdPreview->setObjectName(QStringLiteral("grdPreview"));
    grdPreview->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdPreview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Any key starts editing a cell; Enter is handled by eventFilter.
    grdPreview->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    grdPreview->setWordWrap(false);
    grdPreview->verticalHeader()->hide();
    // Rows of one height: the view then never measures a hundred thousand of them.
    grdPreview->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height comes from the font plus a margin.
    grdPreview->verticalHeader()->setDefaultSectionSize(grdPreview->fontMetrics().height() + 8);
    grdPreview->horizontalHeader()->setStretchLastSection(true);
    grdPreview->installEventFilter(this);
    Csv::attach(grdPreview, QStringLiteral("导入预览"));

    chkProblemsOnly = new QCheckBox(QStringLiteral("只显示有问题的行(&P)"), p);
    chkProblemsOnly->setObjectName(QStringLiteral("chkProblemsOnly"));
    cmdSkip = new QPushButton(QStringLiteral("跳过所选行(&S)"), p);
    cmdSkip->setObjectName(QStringLiteral("cmdSkip"));
    cmdUnskip = new QPushButton(QStringLiteral("取消跳过(&U)"), p);
    cmdUnskip->setObjectName(QStringLiteral("cmdUnskip"));
    for (QPushButton *b : {cmdSkip, cmdUnskip})
        b->setAutoDefault(false);
    // The two options are read whenever a RecordCheck is prepared: in readRows, optionsChanged and
    // after a failed import.
    chkCreateMissing = new QCheckBox(QStringLiteral("园地、农资或工人不存在时按文件新建(&M)"), p);
    chkCreateMissing->setObjectName(QStringLiteral("chkCreateMissing"));
    chkKeepAmounts = new QCheckBox(QStringLiteral("金额与数量×单价不符时保留文件中的金额(&A)"), p);
    chkKeepAmounts->setObjectName(QStringLiteral("chkKeepAmounts"));
    lblSummary = new QLabel(p);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));

    auto *tools = new QHBoxLayout;
    tools->addWidget(chkProblemsOnly);
    tools->addStretch();
    tools->addWidget(cmdSkip);
    tools->addWidget(cmdUnskip);
    auto *options = new QHBoxLayout;
    options->addWidget(chkCreateMissing);
    options->addSpacing(24);
    options->addWidget(chkKeepAmounts);
    options->addStretch();
    auto *layout = new QVBoxLayout(p);
    layout->addLayout(options);
    layout->addLayout(tools);
    layout->addWidget(grdPreview, 1);
    layout->addWidget(lblSummary);

    // Each forward entry builds a new model over the rows readRows just read.
    p->enter = [this] { fillPreview(); };
    // Importing is allowed only when the rows say they can be imported.
    p->complete = [this] { return m_rows && m_rows->canImport(); };
    p->validate = [this] { return runImport(); };
    connect(chkProblemsOnly, &QCheckBox::toggled, this, [this](bool only) {
        if (m_preview)
            m_preview->setProblemsOnly(only);
    });
    connect(chkCreateMissing, &QCheckBox::toggled, this, &frmSJDR::optionsChanged);
    connect(chkKeepAmounts, &QCheckBox::toggled, this, &frmSJDR::optionsChanged);
    connect(cmdSkip, &QPushButton::clicked, this, [this] { skipSelected(true); });
    connect(cmdUnskip, &QPushButton::clicked, this, [this] { skipSelected(false); });
    return p;
}

void frmSJDR::fillPreview()
{
    // The fields in the sheet's column order.
    QList<int> shown;
    // Fields are listed in the sheet's column order, skipping columns not imported.
    for (int f : std::as_const(m_fieldOf))
        if (f >= 0)
            shown << f;
    // The old model was already deleted by readRows, which always runs before this page is
    // entered.
    m_preview = new PreviewModel(m_rows.get(), shown, this);
    {
        const QSignalBlocker block(chkProblemsOnly);
        // Reset without a signal; the new model is never told to filter.
        chkProblemsOnly->setChecked(false);
    }
    grdPreview->setModel(m_preview);
    // Edits and skips change the verdicts, and the summary and Next follow them.
    connect(m_preview, &PreviewModel::verdictsChanged, this, &frmSJDR::tellSummary);
    grdPreview->resizeColumnsToContents();
    for (int c = 0; c < m_preview->columnCount(); ++c)
        grdPreview->setColumnWidth(c, std::clamp(grdPreview->columnWidth(c), 48, 240));
    tellSummary();
}

void frmSJDR::tellSummary()
{
    using State = Import::ImportRows::State;
    if (!m_rows) {
        lblSummary->clear();
        return;
    }
    // Counts of all, ready, problem and skipped rows.
    QString text = QStringLiteral("共%1行：可导入%2行，有问题%3行，跳过%4行")
                       .arg(m_rows->size())
                       .arg(m_rows->count(State::Ready))
                       .arg(m_rows->count(State::Problem))
                       .arg(m_rows->count(State::Skipped));
    if (m_rows->count(State::Problem) > 0)
        text += QStringLiteral("。有问题的行改正或跳过后才能导入。");
    lblSummary->setText(text);
    // Whether import is allowed may have changed with the counts.
    stepPage(this, PreviewPage)->tellChanged();
}

void frmSJDR::optionsChanged()
{
    if (!m_rows)
        return;
    const Import::Options options{chkCreateMissing->isChecked(), chkKeepAmounts->isChecked()};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A new check is prepared with the new options, and all rows are judged again under a wait
    // cursor.
    std::unique_ptr<Import::RecordCheck> check = Import::RecordCheck::prepare(m_rows->kind(), options);
    const bool read = check != nullptr;
    if (read)
        m_rows->recheck(std::move(check));
    QApplication::restoreOverrideCursor();
    // If the check could not be prepared, the boxes are reset without signals to the options the
    // rows were last judged with.
    if (!read) {
        // The database could not be read (the gateway has told why): the boxes show what the verdicts used.
        const QSignalBlocker a(chkCreateMissing), b(chkKeepAmounts);
        chkCreateMissing->setChecked(m_rows->options().createMissing);
        chkKeepAmounts->setChecked(m_rows->options().keepFileAmounts);
        return;
    }
    // The model is told to refresh after the rows were judged again.
    if (m_preview)
        m_preview->rejudged();
}

void frmSJDR::skipSelected(bool skipped)
{
    if (!m_preview)
        return;
    // By the selection's ranges: a whole sheet selected is a hundred thousand rows times every column.
    std::vector<char> chosen(size_t(m_preview->rowCount()), 0);
    for (const QItemSelectionRange &range : grdPreview->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            chosen[size_t(r)] = 1;
    QList<int> rows;
    for (int r = 0; r < int(chosen.size()); ++r)
        if (chosen[size_t(r)])
            rows << r;
    // With nothing selected, the current cell's row is used; with no current cell either, the user
    // is asked to select.
    if (rows.isEmpty()) {
        const QModelIndex current = grdPreview->currentIndex();
        if (!current.isValid()) {
            Ui::message(this, QStringLiteral("请先选中要%1的行。").arg(skipped ? QStringLiteral("跳过") : QStringLiteral("取消跳过")),
                        Ui::Icon::Exclamation);
            return;
        }
        rows << current.row();
    }
    m_preview->setSkipped(rows, skipped);
}

// Enter in the preview edits the cell rather than starting the import.
bool frmSJDR::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdPreview && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QModelIndex current = grdPreview->currentIndex();
            if (current.isValid() && (current.flags() & Qt::ItemIsEditable))
                grdPreview->edit(current);
            // Enter is swallowed even on a cell that cannot be edited, so it never reaches the
            // wizard's default button.
            return true;
        }
    }
    return QWizard::eventFilter(watched, event);
}

bool frmSJDR::runImport()
{
    if (!m_rows || !m_rows->canImport())
        return false;
    // Only ready rows are counted, and they set the window's maximum.
    const int total = int(m_rows->readyRows().size());
    {
        Progress progress(this, QStringLiteral("正在导入%1行……").arg(total), total);
        // Returning false from the callback cancels the import.
        m_outcome = ImportStore::run(*m_rows, m_path, objectName(), [&](int done, int) {
            return progress.tick(done, QStringLiteral("正在导入：%1 / %2行……").arg(done).arg(total));
        });
    }
    // A cancelled import keeps the wizard on the preview page.
    if (m_outcome.cancelled) {
        Ui::message(this, QStringLiteral("导入已取消，没有导入任何记录。"), Ui::Icon::Information);
        return false;
    }
    if (!m_outcome.error.isEmpty()) {
        Ui::message(this, m_outcome.error, Ui::Icon::Critical);
        // What another computer saved meanwhile now shows in the verdicts.
        if (std::unique_ptr<Import::RecordCheck> check = Import::RecordCheck::prepare(m_rows->kind(), m_rows->options())) {
            m_rows->recheck(std::move(check));
            m_preview->rejudged();
        }
        return false;
    }
    // The match is saved only after a successful import.
    rememberMatch();
    const QString caption = Kinds::info(m_rows->kind()).baseCaption;
    QString text = QStringLiteral("导入完成：已导入%1条%2").arg(m_outcome.records).arg(caption);
    if (m_outcome.masters > 0)
        text += QStringLiteral("，新建%1条园地、农资或工人信息").arg(m_outcome.masters);
    const int skipped = m_rows->count(Import::ImportRows::State::Skipped);
    if (skipped > 0)
        text += QStringLiteral("，跳过%1行").arg(skipped);
    text += QStringLiteral("。\n\n导入前的数据已备份为“%1”。\n如果导入有误，可以在“导入记录”中撤销这次导入。")
                .arg(QFileInfo(m_outcome.backup).fileName());
    // Shown on the done page, which the wizard moves to once this returns true.
    lblOutcome->setText(text);
    return true;
}

void frmSJDR::rememberMatch()
{
    const Kind k = m_rows->kind();
    const QList<ImportColumns::Field> &fields = ImportColumns::fields(k);
    ImportColumns::Mapping mapping;
    // One entry per sheet column: the field's column name, or empty when the column is not
    // imported.
    for (int f : std::as_const(m_fieldOf))
        mapping.columns << (f >= 0 ? fields.at(f).column.name : QString());
    QSettings(QStringLiteral("ZemvarOrchard"), QStringLiteral("ZemvarOrchard"))
        .setValue(settingsKey(k, m_headers), ImportColumns::serialise(mapping));
}

// ---------------------------------------------------------------- 导入

QWidget *frmSJDR::buildDonePage()
{
    // Builds the done page, which shows the import's outcome.
    auto *p = new SjdrPage;
    p->setTitle(QStringLiteral("导入"));
    p->setSubTitle(QStringLiteral("导入已完成。"));
    lblOutcome = new QLabel(p);
    lblOutcome->setObjectName(QStringLiteral("lblOutcome"));
    lblOutcome->setWordWrap(true);
    // The outcome text can be selected with the mouse, so the backup's name can be copied.
    lblOutcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QVBoxLayout(p);
    layout->addWidget(lblOutcome);
    layout->addStretch();
    // Marks this as the last page, so Finish ends the wizard here.
    p->setFinalPage(true);
    return p;
}
