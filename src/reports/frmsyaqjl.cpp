#include "reports/frmsyaqjl.h"

#include "data/dates.h"
#include "data/nameorder.h"
#include "data/numbers.h"
#include "data/spraysafety.h"
#include "reports/reportpreview.h"
#include "shell/csvexport.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Reports {
namespace {

const QStringList Fields{QStringLiteral("ydName"), QStringLiteral("nyName"), QStringLiteral("nyzl"), QStringLiteral("sysl"),
                         QStringLiteral("sydate"), QStringLiteral("aqts"), QStringLiteral("safeDate")};
const QString NoInterval = QStringLiteral("未设定安全间隔期");

} // namespace

std::optional<RecordSet> safetyRecord(const QString &plotName, const QDate &first, const QDate &last)
{
    const auto sprayings = SpraySafety::sprayings(plotName, first, last);
    if (!sprayings)
        return std::nullopt;
    QVector<QVariant> cells;
    for (const SpraySafety::Spraying &s : *sprayings) {
        // The quantity sprayed, in the spraying form's unit: not the purchase's quantity and unit it copied.
        cells << plotName.trimmed() << s.pesticide << s.pesticideKind << Numbers::toText(s.sprayed) + QStringLiteral("ml/g")
              << s.dateText
              << (s.intervalDays ? QVariant(QStringLiteral("%1天").arg(*s.intervalDays)) : QVariant(QString()))
              << (s.firstSafe.isValid() ? Dates::toText(s.firstSafe) : NoInterval);
    }
    return RecordSet(Fields, cells);
}

const ReportDefinition &safetyRecordReport()
{
    const auto L = Qt::AlignLeft, R = Qt::AlignRight;
    static const ReportDefinition report{
        QStringLiteral("DataReportSYAQ"), QStringLiteral("用药安全记录"), {}, 2970, 2790, 1470, 255, 315,
        {
            {QStringLiteral("园地名称"), 0, 1200, Fields[0], 0, 1200, L},
            {QStringLiteral("农药名称"), 1230, 1500, Fields[1], 1230, 1500, L},
            {QStringLiteral("类别"), 2760, 900, Fields[2], 2760, 900, L},
            {QStringLiteral("用药数量"), 3690, 1050, Fields[3], 3690, 1050, R},
            {QStringLiteral("用药日期"), 4800, 1100, Fields[4], 4800, 1100, L},
            {QStringLiteral("安全间隔期"), 5930, 1050, Fields[5], 5930, 1050, R},
            {QStringLiteral("安全采收日期"), 7010, 1720, Fields[6], 7010, 1720, L},
        },
        {{FooterItem::Label, QStringLiteral("喷药次数:"), 0, 1000}, {FooterItem::Count, Fields[1], 1000, 600}},
    };
    return report;
}

} // namespace Reports

frmsyaqjl::frmsyaqjl(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsyaqjl"));
    setWindowTitle(QStringLiteral("用药安全记录"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    ComYD = new QComboBox(this);
    ComYD->setObjectName(QStringLiteral("ComYD"));
    ComYD->setMinimumWidth(180);
    if (const auto plots = Module1::ExecuteSQL(QStringLiteral("select DISTINCT ydName from ydb order by ydName"))) {
        QStringList names;
        for (int r = 0; r < plots->RecordCount(); ++r)
            names << plots->text(r, 0);
        NameOrder::sort(names);
        ComYD->addItems(names);
    }

    const QDate today = QDate::currentDate();
    dtStart = new QDateEdit(QDate(today.year(), 1, 1), this);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtEnd = new QDateEdit(today, this);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    for (QDateEdit *d : {dtStart, dtEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(Dates::ShortFormat);
    }

    auto *bar = new QHBoxLayout;
    const auto addField = [this, bar](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        bar->addWidget(label);
        bar->addWidget(field);
    };
    addField(QStringLiteral("园地名称:"), ComYD);
    addField(QStringLiteral("从:"), dtStart);
    addField(QStringLiteral("到:"), dtEnd);
    CmdQuery = new QPushButton(QStringLiteral("查询"), this);
    CmdQuery->setObjectName(QStringLiteral("CmdQuery"));
    bar->addWidget(CmdQuery);
    bar->addStretch();

    gridRecord = new QTableWidget(0, int(Reports::safetyRecordReport().columns.size()), this);
    gridRecord->setObjectName(QStringLiteral("gridRecord"));
    QStringList captions;
    for (const Reports::Column &c : Reports::safetyRecordReport().columns)
        captions << c.caption;
    gridRecord->setHorizontalHeaderLabels(captions);
    gridRecord->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridRecord->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridRecord->verticalHeader()->setVisible(false);
    gridRecord->setAlternatingRowColors(true);
    gridRecord->horizontalHeader()->setStretchLastSection(true);
    Csv::attach(gridRecord, windowTitle());

    auto *buttons = new QDialogButtonBox(this);
    CmdPreview = buttons->addButton(QStringLiteral("打印预览"), QDialogButtonBox::ActionRole);
    CmdPreview->setObjectName(QStringLiteral("CmdPreview"));
    CmdCancel = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    connect(CmdQuery, &QPushButton::clicked, this, &frmsyaqjl::query);
    connect(CmdPreview, &QPushButton::clicked, this, &frmsyaqjl::preview);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(gridRecord);
    layout->addWidget(buttons);
    WindowFit::resizeWithin(this, {860, 480});
    if (ComYD->count() == 0)
        Ui::message(this, QStringLiteral("还没有园地信息，请先添加园地信息。"), Ui::Icon::Information);
    else
        query();
}

void frmsyaqjl::query()
{
    if (dtStart->date() > dtEnd->date()) {
        Ui::message(this, QStringLiteral("开始日期不能晚于结束日期！"), Ui::Icon::Exclamation);
        dtStart->setFocus();
        return;
    }
    const auto found = Reports::safetyRecord(ComYD->currentText(), dtStart->date(), dtEnd->date());
    m_rows = found ? *found : RecordSet();
    gridRecord->setRowCount(m_rows.RecordCount());
    for (int r = 0; r < m_rows.RecordCount(); ++r)
        for (int c = 0; c < m_rows.columnCount(); ++c) {
            auto *item = new QTableWidgetItem(m_rows.text(r, c));
            // The export writes numbers as numbers, texts as texts, by what is stored.
            item->setData(Csv::ValueRole, m_rows.value(r, c));
            gridRecord->setItem(r, c, item);
        }
    gridRecord->resizeColumnsToContents();
}

void frmsyaqjl::preview()
{
    query();
    if (m_rows.RecordCount() == 0) {
        Ui::message(this, QStringLiteral("所选园地在这段时间内没有用药记录。"), Ui::Icon::Information);
        return;
    }
    ReportPreview window(Reports::safetyRecordReport(), m_rows, this);
    Ui::services().execDialog(&window);
}
