/*
 * Finds the trace sheet of a certificate number or lot code that is typed or scanned into a
 * multi-line box. find() reduces the text to one key, asks Trace::find and keeps the answer in
 * m_found. A single lot opens its sheet through Harvest::showTrace. Several lots are listed in
 * grdLots, and showChosen opens the selected one. An Enter arms a single-shot timer that later
 * text changes restart, so a scanner's burst of lines is searched once, after it pauses.
 */
#include "harvest/frmtracesearch.h"

#include "data/lots.h"
#include "harvest/harvestwindows.h"
#include "shell/uiservices.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

frmTraceSearch::frmTraceSearch(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTraceSearch"));
    setWindowTitle(QStringLiteral("追溯查询"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *label = new QLabel(QStringLiteral("合格证编号或批次编号(&N)："), this);
    txtCode = new QPlainTextEdit(this);
    txtCode->setObjectName(QStringLiteral("txtCode"));
    txtCode->setPlaceholderText(QStringLiteral("输入合格证编号或批次编号，或扫描合格证上的二维码"));
    // Tab moves the focus rather than inserting a tab into the code.
    txtCode->setTabChangesFocus(true);
    // Four lines tall, giving room for the several lines a QR scan types.
    txtCode->setFixedHeight(txtCode->fontMetrics().lineSpacing() * 4 + 12);
    label->setBuddy(txtCode);
    cmdFind = new QPushButton(QStringLiteral("查找(&F)"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setAutoDefault(false);

    lblFound = new QLabel(this);
    lblFound->setObjectName(QStringLiteral("lblFound"));
    lblFound->setWordWrap(true);
    grdLots = new QTableWidget(0, 3, this);
    grdLots->setObjectName(QStringLiteral("grdLots"));
    grdLots->setAccessibleName(QStringLiteral("合格证所含批次"));
    grdLots->setHorizontalHeaderLabels(
        {QStringLiteral("批次编号"), QStringLiteral("本证数量(公斤)"), QStringLiteral("说明")});
    grdLots->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLots->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLots->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLots->verticalHeader()->hide();
    grdLots->horizontalHeader()->setStretchLastSection(true);
    // Hidden until a certificate of several lots is listed.
    grdLots->hide();

    auto *buttons = new QDialogButtonBox(this);
    cmdShow = buttons->addButton(QStringLiteral("查看追溯单(&S)"), QDialogButtonBox::ActionRole);
    cmdShow->setObjectName(QStringLiteral("cmdShow"));
    // Enabled only while the selected row's lot still exists.
    cmdShow->setEnabled(false);
    cmdClose = buttons->addButton(QStringLiteral("关闭(&C)"), QDialogButtonBox::RejectRole);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton *b : {cmdShow, cmdClose})
        b->setAutoDefault(false);

    auto *entry = new QHBoxLayout;
    entry->addWidget(txtCode, 1);
    entry->addWidget(cmdFind, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(entry);
    layout->addWidget(lblFound);
    layout->addWidget(grdLots, 1);
    layout->addWidget(buttons);
    resize(560, 380);

    // A scanner types the QR text's lines each with an Enter: the search runs once the typing pauses.
    m_scanPause = new QTimer(this);
    m_scanPause->setSingleShot(true);
    m_scanPause->setInterval(ScanPauseMs);
    txtCode->installEventFilter(this);
    connect(m_scanPause, &QTimer::timeout, this, &frmTraceSearch::find);
    connect(txtCode, &QPlainTextEdit::textChanged, this, [this] {
        // Only a timer already armed by an Enter is restarted, so ordinary typing never starts a
        // search on its own. For a three-line scan, each Enter and each later character push the
        // search back, and it runs ScanPauseMs after the last character.
        if (m_scanPause->isActive())
            m_scanPause->start();
    });
    connect(cmdFind, &QPushButton::clicked, this, &frmTraceSearch::find);
    connect(cmdShow, &QPushButton::clicked, this, &frmTraceSearch::showChosen);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdLots, &QTableWidget::itemDoubleClicked, this, &frmTraceSearch::showChosen);
    connect(grdLots, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = grdLots->currentRow();
        // Row r of the table is m_found.lots[r], because listLots fills both in the same order.
        cmdShow->setEnabled(row >= 0 && row < m_found.lots.size() && m_found.lots[row].exists);
    });
}

bool frmTraceSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtCode && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_scanPause->start();
    }
    // Returning the base result lets the key reach the box, so each Enter still adds its line.
    return QDialog::eventFilter(watched, event);
}

bool frmTraceSearch::find()
{
    // Stopping the timer keeps an armed scan pause from running the search again after a button
    // press or a direct call.
    m_scanPause->stop();
    // Everything from the previous search is cleared first, so a failed or empty lookup leaves no
    // earlier lots shown or enabled.
    m_found = {};
    grdLots->hide();
    grdLots->setRowCount(0);
    cmdShow->setEnabled(false);
    lblFound->clear();
    const QString key = Trace::searchKey(txtCode->toPlainText());
    if (key.isEmpty()) {
        Ui::message(this, QStringLiteral("请输入合格证编号或批次编号。"), Ui::Icon::Exclamation);
        txtCode->setFocus();
        return false;
    }
    const std::optional<Trace::Found> found = Trace::find(key);
    // The next scan replaces what the box holds.
    txtCode->selectAll();
    txtCode->setFocus();
    // A failed query returns here with the results cleared and no message from this window.
    if (!found)
        return false;
    m_found = *found;
    // No lots means either nothing matched the key or the certificate has no lot lines; the
    // certificate field tells the two apart.
    if (m_found.lots.isEmpty()) {
        Ui::message(this,
                    m_found.certificate.isEmpty()
                        ? QStringLiteral("没有找到合格证编号或批次编号为“%1”的记录。").arg(key)
                        : QStringLiteral("合格证“%1”没有记下所含的批次。").arg(m_found.certificate),
                    Ui::Icon::Information);
        return false;
    }
    if (m_found.lots.size() == 1) {
        lblFound->setText(m_found.certificate.isEmpty()
                              ? QStringLiteral("批次 %1").arg(m_found.lots[0].code)
                              : QStringLiteral("合格证 %1%2：批次 %3")
                                    .arg(m_found.certificate, voidedMark(), m_found.lots[0].code));
        grdLots->setRowCount(0);
        // A single lot whose record is gone gets a warning instead of a sheet.
        if (!m_found.lots[0].exists) {
            Ui::message(this, QStringLiteral("合格证“%1”所含的批次“%2”已不存在。").arg(m_found.certificate, m_found.lots[0].code),
                        Ui::Icon::Exclamation);
            return false;
        }
        Harvest::showTrace(this, m_found.lots[0].id);
        return true;
    }
    listLots();
    return true;
}

void frmTraceSearch::listLots()
{
    lblFound->setText(QStringLiteral("合格证 %1%2 含 %3 个批次，请选择一个批次查看追溯单：")
                          .arg(m_found.certificate, voidedMark())
                          .arg(m_found.lots.size()));
    // The grid shows one row per lot: its code, its kilograms right-aligned and a note when the
    // lot no longer exists.
    grdLots->setRowCount(int(m_found.lots.size()));
    for (int r = 0; r < m_found.lots.size(); ++r) {
        const Trace::LotRef &lot = m_found.lots[r];
        grdLots->setItem(r, 0, new QTableWidgetItem(lot.code));
        auto *kg = new QTableWidgetItem(Lots::weightText(lot.kg));
        kg->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdLots->setItem(r, 1, kg);
        grdLots->setItem(r, 2, new QTableWidgetItem(lot.exists ? QString() : QStringLiteral("批次已不存在")));
    }
    grdLots->resizeColumnsToContents();
    grdLots->show();
    // Selecting row 0 fires itemSelectionChanged, which enables cmdShow if the first lot exists.
    grdLots->selectRow(0);
    grdLots->setFocus();
}

QString frmTraceSearch::voidedMark() const
{
    return m_found.voided ? QStringLiteral("（已作废）") : QString();
}

void frmTraceSearch::search(const QString &typed)
{
    // setPlainText fires textChanged, but that restarts nothing unless an Enter armed the timer,
    // and find() stops it anyway.
    txtCode->setPlainText(typed);
    find();
}

void frmTraceSearch::showChosen()
{
    const int row = grdLots->currentRow();
    // The same check that enables cmdShow is repeated because a double-click on the grid reaches
    // here without the button.
    if (row < 0 || row >= m_found.lots.size() || !m_found.lots[row].exists)
        return;
    Harvest::showTrace(this, m_found.lots[row].id);
}
