#include "stats/statsform.h"

#include "data/dates.h"
#include "data/numbers.h"
#include "data/recordnotices.h"
#include "data/schema.h"
#include "reports/dataenvironment.h"
#include "reports/showreport.h"
#include "shell/appsetup.h"
#include "shell/clock.h"
#include "shell/csvexport.h"
#include "shell/module4.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"
#include "stats/statsgridmodel.h"
#include "stats/workbookexport.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

using namespace StatsKinds;

namespace {

int px(int twips)
{
    return (twips + Module4::TwipsPerPixel / 2) / Module4::TwipsPerPixel;
}

QRect at(int left, int top, int width, int height)
{
    return {px(left), px(top), px(width), px(height)};
}

// An export of more rows than this shows its progress.
constexpr int ProgressFrom = 2000;
// The rows an export reads at a time.
constexpr int ExportChunk = 4096;

const QString WorkbookFilter = QStringLiteral("Excel Files(*.xlsx)");
const QString AllFilesFilter = QStringLiteral("All Files(*.*)");

} // namespace

StatsForm::StatsForm(Kind kind, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::CustomizeWindowHint)
    , m_kind(kind)
    , m_d(describe(kind))
{
    setObjectName(m_d.formName);
    setWindowTitle(m_d.caption);
    WindowFit::resizeWithin(this, {px(m_d.designWidth), px(m_d.designHeight)});
    buildControls();
    Module4::SaveControlLayout(this);

    const QDate today = Clock::now().date();
    DTPicker1->setDate(today.addDays(-30));
    DTPicker2->setDate(today);
    if (Text2)
        showTextBox(1);

    // On opening the grid lists every row in date order; the total labels show their bare captions.
    listRows(loadQuery(m_d));
    followRecordChanges();
}

bool StatsForm::openModal(const QString &formName, QWidget *parent)
{
    const Description *d = describeForm(formName);
    if (!d)
        return false;
    StatsForm form(d->kind, parent);
    form.setWindowState(Qt::WindowMaximized);
    Ui::services().execDialog(&form);
    return true;
}

void StatsForm::buildControls()
{
    const auto button = [this](const QString &name, const QString &caption, QWidget *parent, QRect geometry) {
        auto *b = new QPushButton(caption, parent);
        b->setObjectName(name);
        b->setGeometry(geometry);
        b->setAutoDefault(false);
        return b;
    };
    const auto label = [](const QString &name, const QString &caption, QWidget *parent, QRect geometry) {
        auto *l = new QLabel(caption, parent);
        l->setObjectName(name);
        l->setGeometry(geometry);
        return l;
    };
    const auto frame = [this](const QString &name, const QString &caption, QRect geometry) {
        auto *f = new QGroupBox(caption, this);
        f->setObjectName(name);
        f->setGeometry(geometry);
        return f;
    };

    Frame1 = frame(QStringLiteral("Frame1"), QStringLiteral("查询条件"), at(480, 120, 5280, 630));
    for (const Option &o : m_d.options) {
        auto *b = new QRadioButton(o.caption, Frame1);
        b->setObjectName(QStringLiteral("Option%1").arg(o.number));
        b->setGeometry(at(120 + (o.number - 1) * 1275, 270, 1245, 270));
        m_options[o.number] = b;
        connect(b, &QRadioButton::clicked, this, [this, &o] { showOption(o); });
    }

    Frame3 = frame(QStringLiteral("Frame3"), QStringLiteral("查询内容"), at(480, 840, 5280, 630));
    Text1 = new QLineEdit(Frame3);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(at(240, 240, 4695, 300));
    Text1->setAccessibleName(QStringLiteral("查询内容"));
    if (m_d.hasText2) {
        Text2 = new QLineEdit(Frame3);
        Text2->setObjectName(QStringLiteral("Text2"));
        Text2->setGeometry(Text1->geometry());
        Text2->setAccessibleName(QStringLiteral("查询内容：日期的开头"));
    }
    // A box that only date options read shows their hint from the start.
    for (const Option &o : m_d.options)
        if (o.textBox == 2 && Text2)
            showHint(Text2, o.hint);

    Frame2 = frame(QStringLiteral("Frame2"), m_d.rangeCaption, at(5880, 120, 4440, 630));
    const auto picker = [this](const QString &name, QRect geometry) {
        auto *p = new QDateEdit(Frame2);
        p->setObjectName(name);
        p->setGeometry(geometry);
        p->setCalendarPopup(true);
        p->setDisplayFormat(Dates::ShortFormat);
        return p;
    };
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("从"), Frame2, at(120, 270, 240, 270));
    DTPicker1 = picker(QStringLiteral("DTPicker1"), at(360, 225, 1695, 330));
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("至"), Frame2, at(2100, 270, 240, 270));
    DTPicker2 = picker(QStringLiteral("DTPicker2"), at(2340, 225, 1695, 330));
    Label3 = label(QStringLiteral("Label3"), QStringLiteral("止"), Frame2, at(4080, 270, 240, 270));
    Label2->setBuddy(DTPicker1);
    Label1->setBuddy(DTPicker2);

    Frame4 = frame(QStringLiteral("Frame4"), QStringLiteral("导出到Excel"), at(5880, 840, 4440, 630));
    Label4 = label(QStringLiteral("Label4"), QStringLiteral("保存为"), Frame4, at(120, 270, 600, 270));
    textFilePath = new QLineEdit(Frame4);
    textFilePath->setObjectName(QStringLiteral("textFilePath"));
    textFilePath->setGeometry(at(720, 225, 2040, 330));
    textFilePath->setReadOnly(true);
    textFilePath->setFocusPolicy(Qt::ClickFocus);
    Label4->setBuddy(textFilePath);
    cmdPath = button(QStringLiteral("cmdPath"), QStringLiteral("选择>>>"), Frame4, at(2820, 210, 780, 360));
    cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("导出(&E)"), Frame4, at(3630, 210, 720, 360));

    Command1 = button(QStringLiteral("Command1"), QStringLiteral("浏览(&L)"), this, at(10440, 120, 1215, 375));
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("统计(&S)"), this, at(10440, 600, 1215, 375));
    Command3 = button(QStringLiteral("Command3"), QStringLiteral("退出(&X)"), this, at(10440, 1080, 1215, 375));

    auto *caption = label(QStringLiteral("DataGrid1Caption"), m_d.gridCaption, this, at(120, 1560, 11670, 300));
    caption->setAlignment(Qt::AlignCenter);
    caption->setAutoFillBackground(true);
    caption->setBackgroundRole(QPalette::Mid);
    DataGrid1 = new QTableView(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->setGeometry(at(120, 1860, 11670, 6195));
    DataGrid1->setFont(AppSetup::songFont(9));
    m_model = new StatsGridModel(m_d.gridColumns, this);
    DataGrid1->setModel(m_model);
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setWordWrap(false);
    DataGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DataGrid1->verticalHeader()->setDefaultSectionSize(DataGrid1->fontMetrics().height() + 6);
    DataGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DataGrid1->setAccessibleName(m_d.gridCaption);
    Csv::attach(DataGrid1, m_d.caption);

    const QList<QLabel **> totals{&Label5, &Label6, &Label7};
    for (int i = 0; i < m_d.totals.size(); ++i) {
        *totals[i] = label(QStringLiteral("Label%1").arg(5 + i), m_d.totals[i].caption, this,
                           at(480 + i * 3000, 8160, 2800, 270));
    }

    connect(Command1, &QPushButton::clicked, this, &StatsForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &StatsForm::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdPath, &QPushButton::clicked, this, &StatsForm::cmdPath_Click);
    connect(cmdOK, &QPushButton::clicked, this, &StatsForm::cmdOK_Click);
}

QRadioButton *StatsForm::option(int number) const
{
    return number > 0 && number < int(m_options.size()) ? m_options[number] : nullptr;
}

void StatsForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Module4::ScaleControlLayout(this);
}

void StatsForm::showTextBox(int box)
{
    Text1->setVisible(box != 2);
    Text2->setVisible(box == 2);
}

void StatsForm::showHint(QLineEdit *box, const QString &hint)
{
    box->setPlaceholderText(hint);
    box->setToolTip(hint);
}

void StatsForm::showOption(const Option &option)
{
    if (Text2)
        showTextBox(option.textBox);
    showHint(option.textBox == 2 && Text2 ? Text2 : Text1, option.hint);
}

const Option *StatsForm::selectedOption() const
{
    for (const Option &o : m_d.options)
        if (m_options[o.number]->isChecked())
            return &o;
    return nullptr;
}

QList<QLabel *> StatsForm::totalLabels() const
{
    QList<QLabel *> labels{Label5, Label6, Label7};
    return labels.mid(0, m_d.totals.size());
}

QString StatsForm::fromText() const
{
    return Dates::toText(DTPicker1->date());
}

QString StatsForm::toText() const
{
    return Dates::toText(DTPicker2->date());
}

void StatsForm::warn(const QString &text)
{
    Ui::message(this, text, Ui::Icon::Exclamation);
}

void StatsForm::followRecordChanges()
{
    // Rows added, changed or deleted elsewhere: the grid and the totals show the last query's rows anew.
    connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, this, [this](Kind kind) {
        if (kind != m_kind || !listRows(m_gridQuery) || m_totalsQuery.sql.isEmpty())
            return;
        showTotals(m_totalsQuery);
    });
}

bool StatsForm::listRows(const Query &grid)
{
    KeyPager::Source source;
    source.table = m_d.table;
    source.filter = grid.filter;
    source.filterValues = grid.values;
    source.orderColumn = grid.orderColumn;
    source.orderPosition = Schema::position(m_d.table, grid.orderColumn);
    source.idColumn = Schema::columnNames(m_d.table).first();
    source.idPosition = 0;
    auto rows = std::make_unique<KeyPager>(source);
    if (!rows->count())
        return false; // the gateway has told the user; the grid keeps its rows
    m_gridQuery = grid;
    m_model->setPager(std::move(rows));
    return true;
}

bool StatsForm::showTotals(const Query &totals)
{
    std::optional<RecordSet> found = Module1::ExecuteSQL(totals.sql, totals.values);
    if (!found)
        return false;
    m_totalsQuery = totals;
    const QList<QLabel *> labels = totalLabels();
    bool complete = found->RecordCount() > 0;
    for (int i = 0; complete && i < labels.size(); ++i)
        complete = !found->value(0, i).isNull();
    for (int i = 0; i < labels.size(); ++i) {
        const QString value = complete ? Numbers::toText(found->number(0, i)) : QStringLiteral("0");
        labels[i]->setText(m_d.totals[i].caption + value);
    }
    return true;
}

void StatsForm::Command1_Click()
{
    const Option *option = selectedOption();
    if (!option)
        return;
    const QString text = Text1->text().trimmed();
    if (!listRows(gridQuery(m_d, *option, text, fromText(), toText())))
        return;
    showTotals(totalsQuery(m_d, *option, text, fromText(), toText()));
}

void StatsForm::Command2_Click()
{
    const Option *option = selectedOption();
    if (!option) {
        warn(QStringLiteral("请选择查询条件!"));
        return;
    }
    QLineEdit *box = option->textBox == 2 && Text2 ? Text2 : Text1;
    const Query query = reportQuery(m_d, *option, box->text().trimmed());
    DataEnvironment1 &environment = DataEnvironment1::instance();
    const std::optional<int> rows = environment.openWith(m_d.reportCommand, query.sql, query.values);
    if (!rows)
        return;
    if (*rows <= 0) {
        environment.close(m_d.reportCommand);
        warn(option->emptyMessage);
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    Reports::showReport(m_d.reportName, this); // closes the record set when the report closes
}

void StatsForm::cmdPath_Click()
{
    // The workbook filter comes first, so that it is the one chosen when the dialog opens.
    QString name = Ui::services().saveFileName(this, QStringLiteral("另存为"), QString(),
                                               WorkbookFilter + QStringLiteral(";;") + AllFilesFilter);
    if (name.isEmpty())
        return;
    const QString typed = name;
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty())
        name += name.endsWith(QLatin1Char('.')) ? QStringLiteral("xlsx") : QStringLiteral(".xlsx");
    else if (suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        name.replace(name.size() - suffix.size(), suffix.size(), QStringLiteral("xlsx")); // the content is .xlsx
    // The dialog asked about replacing the name typed, not this one.
    if (name != typed && QFileInfo::exists(name)
        && Ui::message(this, QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QDir::toNativeSeparators(name)),
                       Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    strFilepath = name;
    textFilePath->setText(name);
}

void StatsForm::cmdOK_Click()
{
    if (textFilePath->text().isEmpty()) {
        warn(QStringLiteral("请选择文件保存位置！"));
        return;
    }
    const Option *option = selectedOption();
    const std::optional<QString> dateColumn = exportDateColumn(m_d, option ? option->number : 0);
    if (!dateColumn) {
        warn(QStringLiteral("请选择查询条件！"));
        return;
    }
    const QString from = fromText(), to = toText();
    const Query counting = exportCount(m_d, *dateColumn, from, to);
    const std::optional<RecordSet> counted = Module1::ExecuteSQL(counting.sql, counting.values);
    if (!counted)
        return;
    const int total = counted->isEmpty() ? 0 : counted->value(0, 0).toInt();
    if (total <= 0) {
        warn(QStringLiteral("数据库中没有记录！"));
        raise();
        activateWindow();
        return;
    }

    std::unique_ptr<QProgressDialog> progress;
    WorkbookExport::Progress step;
    if (total > ProgressFrom) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导出记录……"), QString(), 0, total, this);
        progress->setObjectName(QStringLiteral("ExportProgress"));
        progress->setWindowTitle(Ui::ApplicationTitle);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
        step = [&progress](int written) { progress->setValue(written); };
    }
    // The rows are read a chunk at a time, each after the last row of the one before, so that an export
    // of any size holds only one chunk in memory.
    const int datePosition = Schema::position(m_d.table, *dateColumn);
    std::optional<std::pair<QVariant, QVariant>> after;
    const auto nextChunk = [&]() -> std::optional<RecordSet> {
        const Query query = exportQuery(m_d, *dateColumn, from, to, after, ExportChunk);
        std::optional<RecordSet> chunk = Module1::ExecuteSQL(query.sql, query.values);
        if (chunk && !chunk->isEmpty()) {
            const int lastRow = chunk->RecordCount() - 1;
            after = std::pair{chunk->value(lastRow, datePosition), chunk->value(lastRow, 0)};
        }
        return chunk;
    };
    const QString failure = WorkbookExport::write(strFilepath, m_d, WorkbookExport::title(m_d, from, to), nextChunk, step);
    progress.reset();
    if (!failure.isEmpty()) {
        Ui::message(this, failure, Ui::Icon::Critical);
        return;
    }

    const QString path = strFilepath;
    if (Ui::message(this, QStringLiteral("是否转到导出的Excel文件？"), Ui::Icon::None,
                    QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok) {
        accept();
        const QString saved = QFileInfo(path).absoluteFilePath();
        if (!Ui::services().openUrl(QUrl::fromLocalFile(saved)))
            Ui::message(this, QStringLiteral("无法打开导出的Excel文件，文件已保存在：\n") + QDir::toNativeSeparators(saved),
                        Ui::Icon::Exclamation);
        return;
    }
    warn(QStringLiteral("已经成功导出记录！"));
    accept();
}
