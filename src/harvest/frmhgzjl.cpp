/*
 * Shows the register of issued certificates and acts on it. A search text and optional dates go to
 * Certificates::registerRows, whose RecordSet CertificateRegisterModel shows as read: the
 * withdrawal fields that follow the shown columns fold into one 作废 column, and withdrawn rows are
 * greyed. An administrator reprints the selected certificates through the print preview and
 * withdraws the current one after giving a reason; every user can trace a certificate to its lots.
 * After a reprint or a withdrawal the window queries again, so that counts and marks follow what
 * was stored.
 */
#include "harvest/frmhgzjl.h"

#include "data/dates.h"
#include "data/lots.h"
#include "data/numbers.h"
#include "harvest/certificateprint.h"
#include "harvest/harvestwindows.h"
#include "shell/clock.h"
#include "shell/csvexport.h"
#include "shell/module1.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Indices into the RecordSet as registerRows returns it; they have to follow registerHeaders,
// which also sets columnCount, so VoidColumn is the last one shown.
enum Column { NumberColumn, DateColumn, ProductColumn, QuantityColumn, LotsColumn, BuyerColumn, UserColumn, ReprintColumn,
              VoidColumn };
// The withdrawal's columns as registerRows reads them, after the shown ones.
enum VoidField { VoidFlag = VoidColumn, VoidUser, VoidTime, VoidReason };

// A date box with a calendar popup, shown in Dates::ShortFormat.
QDateEdit *dateBox(QWidget *parent, const char *name, const QDate &date)
{
    auto *box = new QDateEdit(date, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(Dates::ShortFormat);
    return box;
}

} // namespace

void CertificateRegisterModel::setRows(RecordSet rows)
{
    // A full reset drops the view's current index and selection, which is why query makes the
    // first row current again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString CertificateRegisterModel::number(int row) const
{
    // Trimmed, as every text read from the record set is before it is shown or compared.
    return m_rows.text(row, NumberColumn).trimmed();
}

bool CertificateRegisterModel::voided(int row) const
{
    // VoidFlag shares its index with VoidColumn; any value other than 0 marks the certificate
    // withdrawn.
    return m_rows.number(row, VoidFlag) != 0;
}

int CertificateRegisterModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the root has rows.
    return parent.isValid() ? 0 : m_rows.RecordCount();
}

int CertificateRegisterModel::columnCount(const QModelIndex &parent) const
{
    // Only as many columns as there are headers are shown, whatever else the record set carries.
    return parent.isValid() ? 0 : int(Certificates::registerHeaders().size());
}

QVariant CertificateRegisterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    // The quantity and the reprint count are numbers: right-aligned, and formatted rather than
    // taken as text.
    const bool number = column == QuantityColumn || column == ReprintColumn;
    // The withdrawal column is built from the fields that follow it, on screen and in the CSV
    // alike, as "已作废（user，time）：reason"; a row not withdrawn gets an empty text. This comes before
    // the switch, so the text branch never shows the raw flag.
    if (column == VoidColumn && (role == Qt::DisplayRole || role == Csv::ValueRole))
        return voided(row) ? QStringLiteral("已作废（%1，%2）：%3")
                                 .arg(m_rows.text(row, VoidUser).trimmed(), m_rows.text(row, VoidTime).trimmed(),
                                      m_rows.text(row, VoidReason).trimmed())
                           : QString();
    switch (role) {
    case Qt::DisplayRole:
        if (column == QuantityColumn)
            return Lots::weightText(m_rows.number(row, column));
        if (number)
            return Numbers::toText(m_rows.number(row, column));
        return m_rows.text(row, column).trimmed();
    case Csv::ValueRole:
        if (column == QuantityColumn)
            return double(Lots::grams(m_rows.number(row, column))) / 1000;
        if (number)
            return m_rows.number(row, column);
        return m_rows.text(row, column).trimmed();
    case Qt::ForegroundRole:
        // A withdrawn row is grey in every column.
        return voided(row) ? QVariant(QColor(Qt::gray)) : QVariant();
    case Qt::TextAlignmentRole:
        return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant CertificateRegisterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Certificates::registerHeaders().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

frmHGZJL::frmHGZJL(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHGZJL"));
    setWindowTitle(QStringLiteral("合格证开具记录"));
    // A dialog with the frame of a main window: it can be minimised and maximised as well as
    // closed.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    WindowFit::resizeWithin(this, {1000, 600});

    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(QStringLiteral("合格证编号、批次编号或购买方"));
    txtSearch->setMinimumWidth(220);
    const QDate today = Clock::now().date();
    chkDates = new QCheckBox(QStringLiteral("开具日期从(&F)"), this);
    chkDates->setObjectName(QStringLiteral("chkDates"));
    // The dates default to 1 January of this year through today, and stay disabled until chkDates
    // is ticked; filter() reads them only then.
    dtFrom = dateBox(this, "dtFrom", QDate(today.year(), 1, 1));
    dtTo = dateBox(this, "dtTo", today);
    dtFrom->setAccessibleName(QStringLiteral("开具日期从"));
    dtTo->setAccessibleName(QStringLiteral("开具日期到"));
    for (QDateEdit *box : {dtFrom, dtTo})
        box->setEnabled(false);
    connect(chkDates, &QCheckBox::toggled, dtFrom, &QWidget::setEnabled);
    connect(chkDates, &QCheckBox::toggled, dtTo, &QWidget::setEnabled);
    cmdQuery = new QPushButton(QStringLiteral("查询(&Q)"), this);
    cmdQuery->setObjectName(QStringLiteral("cmdQuery"));
    Module1::installEnterToTab(txtSearch);

    m_model = new CertificateRegisterModel(this);
    grdCertificates = new QTableView(this);
    grdCertificates->setObjectName(QStringLiteral("grdCertificates"));
    grdCertificates->setModel(m_model);
    grdCertificates->setAccessibleName(windowTitle());
    grdCertificates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCertificates->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCertificates->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdCertificates->setWordWrap(false);
    grdCertificates->verticalHeader()->hide();
    grdCertificates->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdCertificates->verticalHeader()->setDefaultSectionSize(grdCertificates->fontMetrics().height() + 6);
    // Columns as wide as what they show, so that every one of them stays in sight.
    WindowFit::keepColumnsWhole(grdCertificates);
    Csv::attach(grdCertificates, windowTitle());

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    cboPaper = new QComboBox(this);
    cboPaper->setObjectName(QStringLiteral("cboPaper"));
    cboPaper->setAccessibleName(QStringLiteral("打印纸张"));
    // Each paper's enum value is kept as item data and cast back to CertificatePrint::Paper in
    // reprint.
    for (CertificatePrint::Paper paper : {CertificatePrint::Paper::Certificate, CertificatePrint::Paper::A4Sheet})
        cboPaper->addItem(CertificatePrint::paperCaption(paper), int(paper));
    cmdReprint = new QPushButton(QStringLiteral("补打(&P)"), this);
    cmdReprint->setObjectName(QStringLiteral("cmdReprint"));
    cmdTrace = new QPushButton(QStringLiteral("追溯(&T)"), this);
    cmdTrace->setObjectName(QStringLiteral("cmdTrace"));
    cmdVoid = new QPushButton(QStringLiteral("作废(&V)…"), this);
    cmdVoid->setObjectName(QStringLiteral("cmdVoid"));
    // Printing again and withdrawing change the register: administrators only; every user reads it.
    cmdVoid->setVisible(session().isAdministrator());
    cmdReprint->setVisible(session().isAdministrator());
    cboPaper->setVisible(session().isAdministrator());
    cmdExport = new QPushButton(QStringLiteral("导出CSV…"), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // No button becomes the dialog's default, so Enter does not press a button that merely has the
    // focus.
    for (QPushButton *button : {cmdQuery, cmdReprint, cmdTrace, cmdVoid, cmdExport, cmdClose})
        button->setAutoDefault(false);

    auto *filters = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("查找(&S)"), this);
    searchLabel->setBuddy(txtSearch);
    filters->addWidget(searchLabel);
    filters->addWidget(txtSearch);
    filters->addWidget(chkDates);
    filters->addWidget(dtFrom);
    auto *toLabel = new QLabel(QStringLiteral("到"), this);
    toLabel->setBuddy(dtTo);
    filters->addWidget(toLabel);
    filters->addWidget(dtTo);
    filters->addWidget(cmdQuery);
    filters->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCount);
    buttons->addStretch();
    buttons->addWidget(cboPaper);
    buttons->addWidget(cmdReprint);
    buttons->addWidget(cmdTrace);
    buttons->addWidget(cmdVoid);
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grdCertificates, 1);
    layout->addLayout(buttons);

    connect(cmdQuery, &QPushButton::clicked, this, &frmHGZJL::query);
    connect(cmdReprint, &QPushButton::clicked, this, &frmHGZJL::reprint);
    connect(cmdTrace, &QPushButton::clicked, this, &frmHGZJL::trace);
    connect(cmdVoid, &QPushButton::clicked, this, &frmHGZJL::withdraw);
    connect(cmdExport, &QPushButton::clicked, this, [this] { Csv::exportView(*grdCertificates, windowTitle()); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // The register is filled as soon as the window opens, with the dates off.
    query();
}

Certificates::RegisterFilter frmHGZJL::filter() const
{
    // While the box is unticked, from and to stay invalid, which the filter takes as no first or
    // last day.
    Certificates::RegisterFilter f;
    f.text = txtSearch->text();
    if (chkDates->isChecked()) {
        f.from = dtFrom->date();
        f.to = dtTo->date();
    }
    return f;
}

void frmHGZJL::query()
{
    // Checked only when the dates apply; the focus goes to the first date so that it can be
    // corrected.
    if (chkDates->isChecked() && dtFrom->date() > dtTo->date()) {
        Ui::message(this, QStringLiteral("开始日期不能晚于结束日期！"), Ui::Icon::Exclamation);
        dtFrom->setFocus();
        return;
    }
    std::optional<RecordSet> rows = Certificates::registerRows(filter());
    if (!rows)
        return; // the gateway has told why; the list stays as it was
    m_model->setRows(std::move(*rows));
    // setRows reset the model, so the first row is made current again; with no rows the actions
    // that need one are disabled.
    if (m_model->rowCount() > 0)
        grdCertificates->setCurrentIndex(m_model->index(0, 0));
    const bool any = m_model->rowCount() > 0;
    cmdReprint->setEnabled(any);
    cmdTrace->setEnabled(any);
    cmdVoid->setEnabled(any);
    lblCount->setText(QStringLiteral("共 %1 张合格证").arg(m_model->rowCount()));
}

QStringList frmHGZJL::selectedNumbers() const
{
    // The selected rows, or else the current row alone, so that a single click without a selection
    // still counts. They are sorted so that the numbers come in the grid's order, whatever order
    // the rows were picked in.
    QList<int> rows;
    for (const QModelIndex &index : grdCertificates->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty() && grdCertificates->currentIndex().isValid())
        rows << grdCertificates->currentIndex().row();
    std::sort(rows.begin(), rows.end());
    QStringList numbers;
    for (int row : rows)
        numbers << m_model->number(row);
    return numbers;
}

void frmHGZJL::reprint()
{
    const QStringList numbers = selectedNumbers();
    if (numbers.isEmpty()) {
        Ui::message(this, QStringLiteral("请先在列表中选择要补打的合格证。"), Ui::Icon::Exclamation);
        return;
    }
    // The check is made here as well as by hiding the button.
    if (!session().isAdministrator())
        return;
    // The certificates are read again rather than taken from the grid, so a withdrawal made since
    // the last query is caught before printing.
    const auto found = Certificates::certificates(numbers);
    if (!found)
        return;
    // A withdrawn certificate is never printed again.
    for (const Certificates::Certificate &certificate : *found)
        if (certificate.voided) {
            Ui::message(this, QStringLiteral("合格证%1已作废，不能补打。").arg(certificate.number), Ui::Icon::Exclamation);
            return;
        }
    // The pages say which reprint they are; the reprint is counted (once) only when they are printed or
    // saved, not when the preview is closed without either.
    QList<Certificates::Certificate> drawn = *found;
    // A copy is drawn with each count raised by one, e.g. a certificate already printed again once
    // shows 2; the stored count changes only through recordReprints.
    for (Certificates::Certificate &certificate : drawn)
        ++certificate.reprints;
    bool counted = false;
    // The callback can run more than once when the pages are both printed and saved; counted keeps
    // it to one recordReprints call, and stays false when that call fails, so a later print in the
    // same preview tries again.
    CertificatePrint::preview(this, drawn, CertificatePrint::Paper(cboPaper->currentData().toInt()), true, [&] {
        if (!counted)
            counted = Certificates::recordReprints(numbers, session().CurrentUserID, objectName()).has_value();
    });
    if (!counted)
        return;
    // The counts shown follow the reprint; the same certificates stay selected.
    const QModelIndex current = grdCertificates->currentIndex();
    // query resets the model; the old position is restored only when the new list still has that
    // row.
    query();
    if (current.isValid() && current.row() < m_model->rowCount())
        grdCertificates->setCurrentIndex(m_model->index(current.row(), current.column()));
}

void frmHGZJL::trace()
{
    const QModelIndex current = grdCertificates->currentIndex();
    if (!current.isValid())
        return;
    // Read again for its lines, which the register rows do not hold.
    const auto found = Certificates::certificates({m_model->number(current.row())});
    if (!found)
        return;
    // A number no longer found and a certificate without lines get the same message.
    if (found->isEmpty() || found->first().lines.isEmpty()) {
        Ui::message(this, QStringLiteral("这张合格证没有批次记录。"), Ui::Icon::Exclamation);
        return;
    }
    // A truckload of several lots lists every lot to choose from.
    if (found->first().lines.size() > 1)
        Harvest::openTraceSearch(this, found->first().number);
    else
        Harvest::showTrace(this, found->first().lines.first().lotId);
}

void frmHGZJL::withdraw()
{
    const QModelIndex current = grdCertificates->currentIndex();
    if (!session().isAdministrator() || !current.isValid())
        return;
    const QString number = m_model->number(current.row());
    if (m_model->voided(current.row())) {
        Ui::message(this, QStringLiteral("合格证%1已作废。").arg(number), Ui::Icon::Exclamation);
        return;
    }
    // Cancelling gives no value and nothing happens; the reason itself, empty or too long, is
    // checked by Certificates::withdraw, which refuses it.
    const std::optional<QString> reason = Ui::services().askText(
        this, QStringLiteral("作废合格证%1：它所开的数量退回各批次，编号不再使用，作废后不能补打。\n\n作废原因：").arg(number),
        QString());
    if (!reason)
        return;
    // Told after the transaction has ended.
    const Certificates::Outcome outcome = Certificates::withdraw(number, *reason, session().CurrentUserID, objectName());
    // A failure has been told by the gateway, so only a refusal is shown here; anything but Voided
    // stops.
    if (outcome.status == Certificates::Outcome::Refused)
        Ui::message(this, outcome.refusal + QStringLiteral("\n\n合格证没有作废。"), Ui::Icon::Exclamation);
    if (outcome.status != Certificates::Outcome::Voided)
        return;
    // The list is read again so that the row shows its withdrawal, and the certificate is found
    // again by its number, since its row may have moved.
    query();
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->number(row) == number)
            grdCertificates->setCurrentIndex(m_model->index(row, 0));
    Ui::message(this, QStringLiteral("合格证%1已作废。").arg(number), Ui::Icon::Information);
}
