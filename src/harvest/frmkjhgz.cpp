/*
 * The dialog issues one certificate from lots picked on a harvest date range. The constructor
 * builds the lots grid, the certificate fields and the buttons, then lists the starting range.
 * listDays refills the grid from Certificates::lotsBetween and sets each row's weight to what the
 * lot has left. Any tick or typed weight runs lotsChanged, which updates the total and the product
 * name. issue collects the ticked rows and the fields into a Certificates::Request and hands it to
 * Certificates::issue. Two flags are shared across these steps: m_listing silences grid changes
 * during a refill, and m_productTyped stops the variety from overwriting a product name the user
 * typed.
 */
#include "harvest/frmkjhgz.h"

#include "data/dates.h"
#include "data/lots.h"
#include "data/numbers.h"
#include "data/schema.h"
#include "harvest/frmsczxx.h"
#include "shell/clock.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Both values are stored on the code-column item of each row. rowOf, tickedIds and issue read
// LotIdRole, and lotsChanged reads VarietyRole.
constexpr int LotIdRole = Qt::UserRole + 1;
constexpr int VarietyRole = Qt::UserRole + 2;

// Cells are read-only unless asked otherwise; listDays asks only for WeightColumn. Vertical
// centring is always added to the alignment given.
QTableWidgetItem *cell(const QString &text, bool editable = false, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

// Every date box here shares the same short display format and calendar popup.
QDateEdit *dateBox(QWidget *parent, const char *name, const QDate &date)
{
    auto *box = new QDateEdit(date, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(Dates::ShortFormat);
    return box;
}

} // namespace

frmKJHGZ::frmKJHGZ(const QStringList &lotIds, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKJHGZ"));
    setWindowTitle(QStringLiteral("开具承诺达标合格证"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Both ends of the harvest range and the date of issue start at this day.
    const QDate today = Clock::now().date();

    // The lots: a day's, ticked as they go on the certificate.
    dtHarvest = dateBox(this, "dtHarvest", today);
    dtHarvestTo = dateBox(this, "dtHarvestTo", today);
    dtHarvestTo->setAccessibleName(QStringLiteral("采收日期到"));
    auto *harvestLabel = new QLabel(QStringLiteral("采收日期(&R):"), this);
    harvestLabel->setBuddy(dtHarvest);
    auto *toLabel = new QLabel(QStringLiteral("至"), this);
    toLabel->setBuddy(dtHarvestTo);
    auto *lotHint = new QLabel(QStringLiteral("勾选同一品种的批次（一车货，可以是几天采收的），填写本次开具的数量。"), this);
    lotHint->setWordWrap(true);
    // The header labels follow the order of the Column enum, which listDays, lotsChanged and issue
    // use to address cells.
    gridLots = new QTableWidget(0, 8, this);
    gridLots->setObjectName(QStringLiteral("gridLots"));
    gridLots->setHorizontalHeaderLabels({QStringLiteral("批次编号"), QStringLiteral("采收日期"), QStringLiteral("园地名称"),
                                         QStringLiteral("采收品种"),
                                         QStringLiteral("采收数量(公斤)"), QStringLiteral("已开具(公斤)"),
                                         QStringLiteral("剩余(公斤)"), QStringLiteral("本次开具(公斤)")});
    gridLots->setAccessibleName(QStringLiteral("批次"));
    gridLots->verticalHeader()->setVisible(false);
    gridLots->setSelectionMode(QAbstractItemView::SingleSelection);
    // A day's lots are few: every column as wide as its content, the weight to type last and widest.
    gridLots->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    gridLots->horizontalHeader()->setStretchLastSection(true);
    gridLots->setMinimumHeight(150);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    auto *lotRow = new QHBoxLayout;
    lotRow->addWidget(harvestLabel);
    lotRow->addWidget(dtHarvest);
    lotRow->addWidget(toLabel);
    lotRow->addWidget(dtHarvestTo);
    lotRow->addWidget(lotHint, 1);
    auto *lotBox = new QGroupBox(QStringLiteral("批次"), this);
    auto *lotLayout = new QVBoxLayout(lotBox);
    lotLayout->addLayout(lotRow);
    lotLayout->addWidget(gridLots);
    lotLayout->addWidget(lblTotal);

    // What the certificate says.
    // Each field takes no more than its column keeps.
    const auto line = [this](const char *name, const char *column) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(Schema::columnWidth(
            Schema::CertificateTable, Schema::column(Schema::CertificateTable, QString::fromLatin1(column)).position));
        return edit;
    };
    txtProduct = line("txtProduct", "hgzproduct");
    txtOrigin = line("txtOrigin", "hgzcd");
    txtProducer = line("txtProducer", "hgzscz");
    txtContact = line("txtContact", "hgzlx");
    txtBuyer = line("txtBuyer", "hgzbuyer");
    txtBuyer->setPlaceholderText(QStringLiteral("可不填"));
    txtReport = line("txtReport", "hgzbgbh");
    txtLaboratory = line("txtLaboratory", "hgzjcjg");
    txtReport->setPlaceholderText(QStringLiteral("勾选委托检测或自我检测时填写"));
    txtLaboratory->setPlaceholderText(QStringLiteral("委托检测时填写"));
    // The producer is the one kept in 生产者信息: changed there, not on a certificate.
    for (QLineEdit *fixed : {txtOrigin, txtProducer, txtContact})
        fixed->setReadOnly(true);
    dtIssue = dateBox(this, "dtIssue", today);
    auto *basisRow = new QHBoxLayout;
    // One box per entry of Certificates::bases(), in the same order; basisChanged, loadProducer
    // and issue map box i back to bases()[i].
    for (int i = 0; i < Certificates::bases().size(); ++i) {
        auto *box = new QCheckBox(Certificates::bases()[i], this);
        box->setObjectName(QStringLiteral("chkBasis%1").arg(i + 1));
        chkBasis << box;
        basisRow->addWidget(box);
    }
    basisRow->addStretch();
    lblCommitment = new QLabel(Certificates::commitmentText(), this);
    lblCommitment->setObjectName(QStringLiteral("lblCommitment"));
    lblCommitment->setWordWrap(true);
    lblCommitment->setFrameShape(QFrame::StyledPanel);
    lblCommitment->setMargin(6);
    cboPaper = new QComboBox(this);
    cboPaper->setObjectName(QStringLiteral("cboPaper"));
    // Each item carries its Paper value as an int, which issue turns back into a Paper when
    // previewing.
    for (CertificatePrint::Paper paper : {CertificatePrint::Paper::Certificate, CertificatePrint::Paper::A4Sheet})
        cboPaper->addItem(CertificatePrint::paperCaption(paper), int(paper));

    auto *form = new QFormLayout;
    // When a row layout is given, the label's buddy is the field passed (the first basis box) but
    // the row shows the layout.
    const auto add = [this, form](const QString &caption, QWidget *field, QLayout *row = nullptr) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        if (row)
            form->addRow(label, row);
        else
            form->addRow(label, field);
    };
    add(QStringLiteral("产品名称(&P):"), txtProduct);
    add(QStringLiteral("产地:"), txtOrigin);
    add(QStringLiteral("生产者:"), txtProducer);
    add(QStringLiteral("联系方式:"), txtContact);
    add(QStringLiteral("开具日期(&D):"), dtIssue);
    add(QStringLiteral("购买方(&B):"), txtBuyer);
    add(QStringLiteral("承诺依据:"), chkBasis.first(), basisRow);
    add(QStringLiteral("检测报告编号(&N):"), txtReport);
    add(QStringLiteral("检测机构(&L):"), txtLaboratory);
    add(QStringLiteral("承诺内容:"), lblCommitment);
    add(QStringLiteral("打印纸张(&Z):"), cboPaper);

    auto *buttons = new QDialogButtonBox(this);
    CmdProducer = buttons->addButton(QStringLiteral("生产者信息(&M)…"), QDialogButtonBox::ActionRole);
    CmdProducer->setObjectName(QStringLiteral("CmdProducer"));
    // Only administrators see the button for editing the producer.
    CmdProducer->setVisible(session().isAdministrator());
    // Not the accept button: the button box would make it the default, and Enter in a field (the harvest
    // date) would issue a certificate. Issuing takes a click or Alt+O.
    CmdIssue = buttons->addButton(QStringLiteral("开具并打印(&O)"), QDialogButtonBox::ActionRole);
    CmdIssue->setObjectName(QStringLiteral("CmdIssue"));
    CmdCancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    // With no auto-default button, Enter in a field presses nothing.
    for (QPushButton *b : {CmdProducer, CmdIssue, CmdCancel})
        b->setAutoDefault(false);
    // The dialog closes only on a successful issue; a refusal or failure leaves everything as
    // typed.
    connect(CmdIssue, &QPushButton::clicked, this, [this] {
        if (issue())
            accept();
    });
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The producer is reloaded without its usual basis, so the boxes ticked for this certificate
    // are kept.
    connect(CmdProducer, &QPushButton::clicked, this, [this] {
        frmSCZXX producer(this);
        if (Ui::services().execDialog(&producer) == QDialog::Accepted)
            loadProducer(false);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lotBox, 1);
    layout->addLayout(form);
    layout->addWidget(buttons);
    WindowFit::resizeWithin(this, {820, 640});

    // textEdited fires only on the user's typing, so the setText in lotsChanged never sets this
    // flag.
    connect(txtProduct, &QLineEdit::textEdited, this, [this] { m_productTyped = true; });
    // itemChanged fires for every cell set during a refill; m_listing skips those, and listDays
    // runs lotsChanged once at its end. Ticking a lot or editing a weight recalculates through
    // here.
    connect(gridLots, &QTableWidget::itemChanged, this, [this] {
        if (!m_listing)
            lotsChanged();
    });
    // The range never runs backwards: moving one end past the other takes the other along.
    connect(dtHarvest, &QDateEdit::dateChanged, this, [this](const QDate &day) {
        // The current ticks are passed on, so lots still listed after the move stay ticked.
        // Example: range 3rd–5th, the start moved to the 6th, lists the 6th to the 6th.
        listDays(day, std::max(day, dtHarvestTo->date()), tickedIds());
    });
    connect(dtHarvestTo, &QDateEdit::dateChanged, this, [this](const QDate &day) {
        listDays(std::min(day, dtHarvest->date()), day, tickedIds());
    });
    for (QCheckBox *box : std::as_const(chkBasis))
        connect(box, &QCheckBox::toggled, this, &frmKJHGZ::basisChanged);

    // The toggled connections already exist, so ticks set here run basisChanged. The explicit call
    // covers the case where no box changed, such as no stored producer.
    loadProducer(true);
    basisChanged();
    QDate first, last;
    // Given lots set the range to their earliest and latest harvest days; for example, lots of the
    // 3rd and 5th list the 3rd to the 5th with those lots ticked.
    if (!lotIds.isEmpty()) {
        if (const auto given = Certificates::lots(lotIds))
            for (const Certificates::Lot &lot : *given) {
                if (!first.isValid() || lot.date < first)
                    first = lot.date;
                if (!last.isValid() || lot.date > last)
                    last = lot.date;
            }
    } else if (const auto latest = Certificates::latestOpenDay()) {
        first = last = *latest;
    }
    // When the given lots can't be read, or none are given and no open day is found, the range is
    // today alone.
    if (!first.isValid())
        first = last = dtHarvest->date();
    listDays(first, last, lotIds);
}

// Both test fields follow whatever Certificates::restsOnTest says about the ticked bases; disabled
// fields keep their text, but issue ignores it.
void frmKJHGZ::basisChanged()
{
    QStringList chosen;
    for (int i = 0; i < chkBasis.size(); ++i)
        if (chkBasis[i]->isChecked())
            chosen << Certificates::bases()[i];
    txtReport->setEnabled(Certificates::restsOnTest(chosen));
    txtLaboratory->setEnabled(Certificates::restsOnTest(chosen));
}

void frmKJHGZ::loadProducer(bool withBasis)
{
    const auto producer = Certificates::producer();
    // With no stored producer, the fields keep whatever they held.
    if (!producer)
        return;
    txtOrigin->setText(producer->origin);
    txtProducer->setText(producer->name);
    txtContact->setText(producer->contact);
    // The usual basis is applied only when asked, so reloading after an edit in 生产者信息 doesn't undo
    // this certificate's ticks.
    if (withBasis)
        for (int i = 0; i < chkBasis.size(); ++i)
            chkBasis[i]->setChecked(producer->usualBasis.contains(Certificates::bases()[i]));
}

void frmKJHGZ::listDay(const QDate &day, const QStringList &ticked)
{
    listDays(day, day, ticked);
}

void frmKJHGZ::listDays(const QDate &first, const QDate &last, const QStringList &ticked)
{
    {
        const QSignalBlocker blockFirst(dtHarvest);
        const QSignalBlocker blockLast(dtHarvestTo);
        dtHarvest->setDate(first);
        dtHarvestTo->setDate(last);
    }
    const auto lots = Certificates::lotsBetween(first, last);
    m_listing = true;
    gridLots->setRowCount(0);
    // If the lots can't be read, the grid is left empty.
    for (const Certificates::Lot &lot : lots ? *lots : QList<Certificates::Lot>()) {
        const int row = gridLots->rowCount();
        gridLots->insertRow(row);
        auto *code = cell(lot.code);
        code->setData(LotIdRole, lot.id);
        code->setData(VarietyRole, lot.variety);
        code->setFlags(code->flags() | Qt::ItemIsUserCheckable);
        // Only the code cell is checkable, and it carries the tick for the whole row.
        code->setCheckState(ticked.contains(lot.id) ? Qt::Checked : Qt::Unchecked);
        if (!lot.reason.isEmpty())
            code->setToolTip(QStringLiteral("间隔期内采收原因：") + lot.reason);
        gridLots->setItem(row, CodeColumn, code);
        gridLots->setItem(row, DateColumn, cell(Dates::toText(lot.date)));
        gridLots->setItem(row, PlotColumn, cell(lot.plotName));
        gridLots->setItem(row, VarietyColumn, cell(lot.variety));
        gridLots->setItem(row, HarvestedColumn, cell(Lots::weightText(lot.harvested), false, Qt::AlignRight));
        gridLots->setItem(row, CertifiedColumn, cell(Lots::weightText(lot.certified), false, Qt::AlignRight));
        // A lot certified beyond its harvest shows 0 left rather than a negative weight. That
        // value is also the default weight to certify.
        const double remaining = std::max(0.0, lot.remaining());
        gridLots->setItem(row, RemainingColumn, cell(Lots::weightText(remaining), false, Qt::AlignRight));
        gridLots->setItem(row, WeightColumn, cell(Lots::weightText(remaining), true, Qt::AlignRight));
    }
    m_listing = false;
    lotsChanged();
}

// The search is linear and returns -1 for a lot not listed; tick and setWeight then do nothing.
int frmKJHGZ::rowOf(const QString &lotId) const
{
    for (int row = 0; row < gridLots->rowCount(); ++row)
        if (gridLots->item(row, CodeColumn)->data(LotIdRole).toString() == lotId)
            return row;
    return -1;
}

void frmKJHGZ::tick(const QString &lotId, bool ticked)
{
    // Setting the check state fires itemChanged, so the total and the product name are updated
    // too.
    if (const int row = rowOf(lotId); row >= 0)
        gridLots->item(row, CodeColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void frmKJHGZ::setWeight(const QString &lotId, const QString &weight)
{
    if (const int row = rowOf(lotId); row >= 0)
        gridLots->item(row, WeightColumn)->setText(weight);
}

QStringList frmKJHGZ::tickedIds() const
{
    QStringList ids;
    for (int row = 0; row < gridLots->rowCount(); ++row)
        if (gridLots->item(row, CodeColumn)->checkState() == Qt::Checked)
            ids << gridLots->item(row, CodeColumn)->data(LotIdRole).toString();
    return ids;
}

void frmKJHGZ::lotsChanged()
{
    // Summing in whole grams avoids the drift of adding decimals. Example: 12.5 and 0.75 kg give
    // 12500 + 750 = 13250 g, shown as 13.25.
    qint64 total = 0; // grams
    QString variety;
    for (int row = 0; row < gridLots->rowCount(); ++row) {
        const QTableWidgetItem *code = gridLots->item(row, CodeColumn);
        if (code->checkState() != Qt::Checked)
            continue;
        total += Lots::grams(Numbers::leadingNumber(gridLots->item(row, WeightColumn)->text()));
        // Only the first ticked row's variety names the product.
        if (variety.isEmpty())
            variety = code->data(VarietyRole).toString();
    }
    lblTotal->setText(QStringLiteral("合计数量：%1 公斤").arg(Lots::weightText(double(total) / 1000)));
    // While the user hasn't typed a product, it is replaced on every change and follows the first
    // ticked variety.
    if (!m_productTyped && !variety.isEmpty())
        txtProduct->setText(Certificates::productName(variety));
}

bool frmKJHGZ::issue()
{
    Certificates::Request request;
    // Rows are checked in grid order; the first bad weight is reported, its cell is made current
    // and nothing is sent.
    for (int row = 0; row < gridLots->rowCount(); ++row) {
        const QTableWidgetItem *code = gridLots->item(row, CodeColumn);
        if (code->checkState() != Qt::Checked)
            continue;
        const QString weight = gridLots->item(row, WeightColumn)->text().trimmed();
        if (weight.isEmpty() || !Numbers::isNumber(weight)) {
            Ui::message(this, QStringLiteral("批次“%1”的本次开具数量应填写数字（公斤）。").arg(code->text()),
                        Ui::Icon::Exclamation);
            gridLots->setCurrentCell(row, WeightColumn);
            return false;
        }
        if (Lots::finerThanGrams(weight)) {
            Ui::message(this, QStringLiteral("批次“%1”的本次开具数量最多精确到克（三位小数）。").arg(code->text()),
                        Ui::Icon::Exclamation);
            gridLots->setCurrentCell(row, WeightColumn);
            return false;
        }
        // Each line carries the lot's ID, its code as shown and the weight as a number; with
        // nothing ticked the request goes out with no lines.
        request.lines.append({code->data(LotIdRole).toString(), code->text(), Numbers::leadingNumber(weight)});
    }
    request.product = txtProduct->text();
    request.date = dtIssue->date();
    request.origin = txtOrigin->text();
    request.producer = txtProducer->text();
    request.contact = txtContact->text();
    request.buyer = txtBuyer->text();
    for (int i = 0; i < chkBasis.size(); ++i)
        if (chkBasis[i]->isChecked())
            request.basis << Certificates::bases()[i];
    // The report number and laboratory are sent only for a basis that rests on a test; otherwise
    // they stay empty even if typed.
    if (Certificates::restsOnTest(request.basis)) {
        request.reportNumber = txtReport->text();
        request.laboratory = txtLaboratory->text();
    }

    // Told after the transaction has ended: nobody waits on this computer's message box.
    const Certificates::Outcome outcome = Certificates::issue(request, session().CurrentUserID, objectName());
    if (outcome.status == Certificates::Outcome::Refused) {
        Ui::message(this, outcome.refusal + QStringLiteral("\n\n合格证没有开具。"), Ui::Icon::Exclamation);
        return false;
    }
    // Any other outcome returns false here without a message.
    if (outcome.status != Certificates::Outcome::Issued)
        return false;
    m_issued = outcome.certificate;
    // The lots left show what this certificate took, should the window stay.
    listDays(dtHarvest->date(), dtHarvestTo->date());
    CertificatePrint::preview(this, {m_issued}, CertificatePrint::Paper(cboPaper->currentData().toInt()), false);
    return true;
}
