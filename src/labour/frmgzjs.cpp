/*
 * Lists each worker's wage sums for a chosen date period and acts on the selected workers:
 * payments, pay slips, settling and undoing settlements. query checks the period, fetches the sums
 * and passes them to showRows. showRows fills the grid with one row per worker and a total row,
 * and sets the summary line. m_rows keeps the fetched sums in grid order, so a view row number
 * indexes it; the total row sits just past its end. Because the selection is saved as worker ids
 * before a refresh and restored after, a refresh keeps the same workers selected even when rows
 * move.
 */
#include "labour/frmgzjs.h"

#include "analysis/analysiswindow.h"
#include "data/dates.h"
#include "data/numbers.h"
#include "data/recordnotices.h"
#include "entry/entryform.h"
#include "labour/labourwindows.h"
#include "labour/payslip.h"
#include "shell/clock.h"
#include "shell/csvexport.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using Analysis::Format;

namespace {

const QString Caption = QStringLiteral("工资结算");

// The order of these columns must match the order of values in each row built by showRows and the
// widths array in the constructor.
QList<Analysis::Column> columns()
{
    return {
        {QStringLiteral("姓名")},
        {QStringLiteral("联系电话")},
        {QStringLiteral("班组")},
        {QStringLiteral("天数"), Format::Quantity},
        {QStringLiteral("计日工资"), Format::Money},
        {QStringLiteral("件数"), Format::Quantity},
        {QStringLiteral("单位")},
        {QStringLiteral("计件工资"), Format::Money},
        {QStringLiteral("应得"), Format::Money},
        {QStringLiteral("预支"), Format::Money},
        {QStringLiteral("已结算"), Format::Money},
        {QStringLiteral("已付"), Format::Money},
        {QStringLiteral("欠付"), Format::Money, false, QStringLiteral("多付")},
        {QStringLiteral("状态")},
    };
}

QDateEdit *dateBox(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *box = new QDateEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessibleName);
    box->setCalendarPopup(true);
    box->setDisplayFormat(Dates::ShortFormat);
    return box;
}

QString money(double value)
{
    return Numbers::toMoneyText(value);
}

// A worker as the messages name one: the phone tells two of one name apart.
QString who(const Wages::WorkerSums &s)
{
    // With no phone, the bare name is used.
    return s.phone.isEmpty() ? s.name : QStringLiteral("%1（%2）").arg(s.name, s.phone);
}

// Money added in cents, so that a total is exactly its rows added up.
void addMoney(double &total, double amount)
{
    // Both amounts are turned into cents before adding, and the sum is turned back, so no rounding
    // residue builds up across many rows.
    total = Numbers::fromCents(Numbers::toCents(total) + Numbers::toCents(amount));
}

bool isOwed(double owed)
{
    // An amount under one cent is not owed. Overpaid is tested separately as at or below minus one
    // cent, so a residue between the two counts as neither.
    return owed >= Wages::Cent;
}

} // namespace

frmGZJS::frmGZJS(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGZJS"));
    setWindowTitle(Caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    WindowFit::resizeWithin(this, {1180, 620});

    dtFrom = dateBox(this, "dtFrom", QStringLiteral("结算期间从"));
    dtTo = dateBox(this, "dtTo", QStringLiteral("结算期间到"));
    cmdThisMonth = Analysis::button(this, QStringLiteral("cmdThisMonth"), QStringLiteral("本月"));
    cmdLastMonth = Analysis::button(this, QStringLiteral("cmdLastMonth"), QStringLiteral("上月"));
    cmdThisYear = Analysis::button(this, QStringLiteral("cmdThisYear"), QStringLiteral("本年（本季）"));
    cmdQuery = Analysis::button(this, QStringLiteral("cmdQuery"), QStringLiteral("查询(&Q)"));
    chkAllWorkers = new QCheckBox(QStringLiteral("显示无记录的工人(&A)"), this);
    chkAllWorkers->setObjectName(QStringLiteral("chkAllWorkers"));
    chkAllWorkers->setToolTip(QStringLiteral("在职工人在这一期间没有用工和付款记录时也列出"));

    grdWages = new QTableView(this);
    grdWages->setObjectName(QStringLiteral("grdWages"));
    grdWages->setAccessibleName(Caption);
    // setUpGrid returns the model that showRows later fills.
    m_model = Analysis::setUpGrid(grdWages, columns(), Caption);
    grdWages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Names and crews are short, phones eleven digits, money to the ten thousands.
    const QFontMetrics metrics(grdWages->font());
    // A column's width is the sample text's advance plus 16 pixels of padding.
    const auto fit = [&metrics](const QString &sample) { return metrics.horizontalAdvance(sample) + 16; };
    const int money = fit(QStringLiteral("000000.00"));
    const int widths[] = {fit(QStringLiteral("欧阳小明")), fit(QStringLiteral("13800000000")), fit(QStringLiteral("二组二")),
                          fit(QStringLiteral("0000.5")),  money,  fit(QStringLiteral("00000")),  fit(QStringLiteral("公斤")),
                          money, money, money, money, money, fit(QStringLiteral("多付 00000.00")),
                          fit(QStringLiteral("部分结清"))};
    // widths is indexed by the model's columns, so it must keep one entry per column in columns().
    // A column takes the wider of its sample and its header plus 8 pixels.
    for (int c = 0; c < m_model->columnCount(); ++c)
        grdWages->setColumnWidth(c, std::max(widths[c], fit(m_model->headerData(c, Qt::Horizontal).toString()) + 8));
    grdWages->horizontalHeader()->setStretchLastSection(true);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    cmdPayment = Analysis::button(this, QStringLiteral("cmdPayment"), QStringLiteral("预支/付款(&P)…"));
    cmdSlip = Analysis::button(this, QStringLiteral("cmdSlip"), QStringLiteral("工资单(&S)…"));
    cmdSettle = Analysis::button(this, QStringLiteral("cmdSettle"), QStringLiteral("结清(&J)"));
    cmdUnsettle = Analysis::button(this, QStringLiteral("cmdUnsettle"), QStringLiteral("撤销结清(&U)"));
    cmdExport = Analysis::button(this, QStringLiteral("cmdExport"), QStringLiteral("导出CSV(&E)…"));
    cmdClose = Analysis::button(this, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"));
    for (QPushButton *b : {cmdThisMonth, cmdLastMonth, cmdThisYear, cmdQuery, cmdPayment, cmdSlip, cmdSettle,
                           cmdUnsettle, cmdExport, cmdClose})
        b->setAutoDefault(false);
    cmdPayment->setToolTip(QStringLiteral("为所选工人添加预支或付款记录"));
    cmdSlip->setToolTip(QStringLiteral("打印所选工人这一期间的工资单，一人一页"));
    cmdSettle->setToolTip(QStringLiteral("为所选工人付清欠款并结清这一期间"));

    auto *filters = new QHBoxLayout;
    auto *fromLabel = new QLabel(QStringLiteral("结算期间(&D)"), this);
    fromLabel->setBuddy(dtFrom);
    filters->addWidget(fromLabel);
    filters->addWidget(dtFrom);
    auto *toLabel = new QLabel(QStringLiteral("至"), this);
    toLabel->setBuddy(dtTo);
    filters->addWidget(toLabel);
    filters->addWidget(dtTo);
    filters->addWidget(cmdThisMonth);
    filters->addWidget(cmdLastMonth);
    filters->addWidget(cmdThisYear);
    filters->addSpacing(12);
    filters->addWidget(cmdQuery);
    filters->addSpacing(12);
    filters->addWidget(chkAllWorkers);
    filters->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblSummary);
    buttons->addStretch();
    for (QPushButton *b : {cmdPayment, cmdSlip, cmdSettle, cmdUnsettle, cmdExport, cmdClose})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grdWages, 1);
    layout->addLayout(buttons);

    // quick turns a period function such as monthOf into a slot that sets that period from today's
    // date and queries at once.
    const auto quick = [this](Wages::Period (*choice)(const QDate &)) {
        return [this, choice] {
            setPeriod(choice(Clock::now().date()));
            query();
        };
    };
    connect(cmdThisMonth, &QPushButton::clicked, this, quick(&Wages::monthOf));
    connect(cmdLastMonth, &QPushButton::clicked, this, quick(&Wages::monthBefore));
    connect(cmdThisYear, &QPushButton::clicked, this, quick(&Wages::yearOf));
    connect(cmdQuery, &QPushButton::clicked, this, &frmGZJS::query);
    // Showing or hiding workers without records takes effect at once.
    connect(chkAllWorkers, &QCheckBox::toggled, this, &frmGZJS::query);
    connect(cmdPayment, &QPushButton::clicked, this, &frmGZJS::addPayment);
    connect(cmdSlip, &QPushButton::clicked, this, &frmGZJS::printSlips);
    connect(cmdSettle, &QPushButton::clicked, this, &frmGZJS::settle);
    connect(cmdUnsettle, &QPushButton::clicked, this, &frmGZJS::unsettle);
    connect(cmdExport, &QPushButton::clicked, this, [this] {
        Csv::exportView(*grdWages, QStringLiteral("%1 %2").arg(Caption, period().text()));
    });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click prints slips for the selection, which the clicked row is normally part of.
    connect(grdWages, &QTableView::doubleClicked, this, &frmGZJS::printSlips);
    // Whatever changes workers, labour entries or payments, here or on another computer, shows at once.
    connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, this, [this](Kind kind) {
        // Other kinds of changes leave the list as it is.
        if (kind == Kind::GR || kind == Kind::YG || kind == Kind::GZ)
            query();
    });

    // The window opens on the current month.
    setPeriod(Wages::monthOf(Clock::now().date()));
    query();
}

Wages::Period frmGZJS::period() const
{
    return {dtFrom->date(), dtTo->date()};
}

void frmGZJS::setPeriod(const Wages::Period &p)
{
    dtFrom->setDate(p.from);
    dtTo->setDate(p.to);
}

void frmGZJS::query()
{
    // An invalid period shows a message and puts focus on the start date; the grid keeps its old
    // rows.
    if (!period().isValid()) {
        Ui::message(this, QStringLiteral("开始日期不能晚于结束日期！"), Ui::Icon::Exclamation);
        dtFrom->setFocus();
        return;
    }
    const std::optional<QList<Wages::WorkerSums>> rows = Wages::workerSums(period(), chkAllWorkers->isChecked());
    if (!rows)
        return; // the gateway has told why; the list stays as it was
    // The selection is captured as worker ids before the rows are replaced, because row numbers
    // may shift.
    const QStringList selected = selectedWorkers();
    showRows(*rows);
    selectWorkers(selected);
}

void frmGZJS::showRows(const QList<Wages::WorkerSums> &rows)
{
    // m_rows is replaced before the grid, so selectedWorkers and sumsOf map view rows to the new
    // list.
    m_rows = rows;
    QList<Analysis::Row> shown;
    Wages::WorkerSums total;
    QSet<QString> units;
    for (const Wages::WorkerSums &s : rows) {
        // The unit is blank when there are no pieces, and the state is blank for workers without
        // records. An overpaid row gets the note "多付 X 元"; the last field is the worker id.
        shown.append({{s.name, s.phone, s.crew, s.days, s.dayWages, s.pieces, s.pieces == 0 ? QString() : s.unit,
                       s.pieceWages, s.earned, s.advances, s.settlements, s.paid(), s.owed(),
                       s.hasRecords ? Wages::stateText(s.state) : QString()},
                      Analysis::RowStyle::Normal,
                      s.owed() <= -Wages::Cent ? QStringLiteral("多付 %1 元").arg(money(-s.owed())) : QString(),
                      s.workerId});
        // Days and pieces are added as plain numbers, and money through addMoney in cents.
        total.days += s.days;
        addMoney(total.dayWages, s.dayWages);
        total.pieces += s.pieces;
        addMoney(total.pieceWages, s.pieceWages);
        addMoney(total.earned, s.earned);
        addMoney(total.advances, s.advances);
        addMoney(total.settlements, s.settlements);
        if (s.pieces != 0)
            units.insert(s.unit);
    }
    // The total row is added only when there are workers.
    if (!rows.isEmpty()) {
        // Crates and kilograms do not add up: pieces are totalled only when all are of one unit.
        const bool oneUnit = units.size() <= 1;
        shown.append({{QStringLiteral("合计"), QVariant(), QVariant(), total.days, total.dayWages,
                       oneUnit ? QVariant(total.pieces) : QVariant(), oneUnit && !units.isEmpty() ? *units.begin() : QString(),
                       total.pieceWages, total.earned, total.advances, total.settlements, total.paid(), total.owed(),
                       QVariant()},
                      Analysis::RowStyle::Total,
                      oneUnit ? QString() : QStringLiteral("件数的单位不同（筐、公斤），不合计"), QString()});
    }
    m_model->setRows(shown);
    const bool any = !rows.isEmpty();
    // With an empty list, the actions on workers are disabled.
    for (QPushButton *b : {cmdPayment, cmdSlip, cmdSettle, cmdUnsettle})
        b->setEnabled(any);
    if (!any) {
        lblSummary->setText(QStringLiteral("这一期间没有用工和付款记录"));
        return;
    }
    // The last pair reads 多付 when the total owed is at or below minus one cent, otherwise 欠付, and
    // shows the absolute amount.
    lblSummary->setText(QStringLiteral("共 %1 名工人　应得 %2 元　已付 %3 元　%4 %5 元")
                            .arg(rows.size())
                            .arg(money(total.earned), money(total.paid()),
                                 total.owed() <= -Wages::Cent ? QStringLiteral("多付") : QStringLiteral("欠付"),
                                 money(std::abs(total.owed()))));
}

QStringList frmGZJS::selectedWorkers() const
{
    QList<int> picked;
    // Only fully selected rows count. When there are none, the current row is used, so a single
    // clicked cell still picks its worker.
    for (const QModelIndex &index : grdWages->selectionModel()->selectedRows())
        picked << index.row();
    if (picked.isEmpty() && grdWages->currentIndex().isValid())
        picked << grdWages->currentIndex().row();
    // Sorting gives the ids in grid order.
    std::sort(picked.begin(), picked.end());
    QStringList ids;
    for (int row : picked)
        if (row < m_rows.size())
            ids << m_rows[row].workerId;
    return ids;
}

void frmGZJS::selectWorkers(const QStringList &workerIds)
{
    QItemSelectionModel *selection = grdWages->selectionModel();
    selection->clearSelection();
    bool first = true;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!workerIds.contains(m_rows[row].workerId))
            continue;
        const QModelIndex index = m_model->index(row, 0);
        // The first matching row becomes current without changing the selection, so keyboard focus
        // starts there.
        if (first)
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        first = false;
    }
}

// Results follow m_rows order; ids no longer listed are dropped.
QList<Wages::WorkerSums> frmGZJS::sumsOf(const QStringList &workerIds) const
{
    QList<Wages::WorkerSums> found;
    for (const Wages::WorkerSums &s : m_rows)
        if (workerIds.contains(s.workerId))
            found << s;
    return found;
}

void frmGZJS::addPayment()
{
    const QStringList selected = selectedWorkers();
    // Payments are added for exactly one worker.
    if (selected.size() != 1) {
        Ui::message(this, QStringLiteral("请在列表中选择一名工人。"), Ui::Icon::Exclamation);
        return;
    }
    // The payment form adds; whatever mode the kind's forms were in is theirs again afterwards.
    int &mode = session().entryMode(Kind::GZ);
    const int before = mode;
    mode = 1;
    {
        // The braces destroy the form before mode is restored below.
        Entry::EntryForm form(Kind::GZ, this);
        // If the worker cannot be chosen, the message is shown over the form, and the form still
        // opens.
        if (!form.chooseRecord(QStringLiteral("Combo1"), selected.first()))
            Ui::message(&form, QStringLiteral("所选工人的信息已不存在，请在工人列表中选择。"), Ui::Icon::Exclamation);
        form.placeFor(this);
        Ui::services().execDialog(&form);
    }
    mode = before;
}

void frmGZJS::printSlips()
{
    const QStringList selected = selectedWorkers();
    if (selected.isEmpty()) {
        Ui::message(this, QStringLiteral("请先在列表中选择要打印工资单的工人。"), Ui::Icon::Exclamation);
        return;
    }
    const auto slips = Wages::slips(selected, period());
    // No slips means the call failed; nothing is previewed.
    if (!slips)
        return;
    PaySlip::preview(this, *slips);
}

void frmGZJS::settle()
{
    // For other users the button does nothing.
    if (!session().isAdministrator())
        return;
    const Wages::Period p = period();
    const QList<Wages::WorkerSums> selected = sumsOf(selectedWorkers());
    if (selected.isEmpty()) {
        Ui::message(this, QStringLiteral("请先在列表中选择要结清的工人。"), Ui::Icon::Exclamation);
        return;
    }
    QStringList candidates;
    QStringList refused;
    double owed = 0;
    int overpaid = 0;
    for (const Wages::WorkerSums &s : selected) {
        // Each selected worker's settlements are checked. A failed lookup ends the whole action
        // before anything is asked or written.
        const auto overlapping = Wages::settlementsOverlapping(s.workerId, p);
        if (!overlapping)
            return;
        // A worker whose period overlaps an existing settlement is refused, with those periods
        // listed and joined by 、.
        if (!overlapping->isEmpty()) {
            QStringList periods;
            for (const Wages::Settlement &o : *overlapping)
                periods << o.period.text();
            refused << QStringLiteral("%1：%2 已经结清").arg(who(s), periods.join(QStringLiteral("、")));
            continue;
        }
        if (!s.hasRecords) {
            refused << QStringLiteral("%1：没有用工和付款记录").arg(who(s));
            continue;
        }
        candidates << s.workerId;
        // Only debts of at least a cent add to the total; overpaid workers are just counted. For
        // example, 120.50 and 80.00 owed plus one worker overpaid by 15 give 200.50 and one
        // overpaid.
        if (isOwed(s.owed()))
            addMoney(owed, s.owed());
        else if (s.owed() <= -Wages::Cent)
            ++overpaid;
    }
    if (candidates.isEmpty()) {
        Ui::message(this,
                    QStringLiteral("所选工人都不能结清 %1：\n\n%2\n\n与已结清期间重叠的期间不能再次结清；如需重新结清，请先撤销原来的结清。")
                        .arg(p.text(), refused.join(QLatin1Char('\n'))),
                    Ui::Icon::Exclamation);
        return;
    }
    QString question = QStringLiteral("结清 %1 的工资：共 %2 名工人，尚欠合计 %3 元。")
                           .arg(p.text())
                           .arg(candidates.size())
                           .arg(money(owed));
    // The payment sentence appears only when something is owed, and the payment is dated on the
    // period's last day.
    if (owed >= Wages::Cent)
        question += QStringLiteral("\n每人所欠的工资记为一笔“结算”付款，付款日期 %1。").arg(Dates::toText(p.to));
    if (overpaid > 0)
        question += QStringLiteral("\n其中 %1 名工人已多付，不记付款。").arg(overpaid);
    question += QStringLiteral("\n结清后，这一期间的用工记录和付款记录只有系统管理员才能修改。");
    if (!refused.isEmpty())
        question += QStringLiteral("\n\n以下工人不结清：\n") + refused.join(QLatin1Char('\n'));
    question += QStringLiteral("\n\n是否结清？");
    if (Ui::message(this, question, Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    // Only candidates are passed; refused workers are never sent.
    const Wages::SettleOutcome outcome = Wages::settle(candidates, p, session().CurrentUserID, objectName());
    if (!outcome.ok)
        return; // the gateway has told why; nothing was written
    // When payments were written, the notice emitted here reaches this window's own connection,
    // which re-runs query. Otherwise nothing is emitted, so the list is refreshed directly.
    if (outcome.paidNow > 0) {
        emit RecordNotices::instance().recordsStored(Kind::GZ);
        emit RecordNotices::instance().recordsChanged(Kind::GZ, RecordNotices::Change::Added, this);
    } else {
        query();
    }
    // outcome.settled may be lower than the number of candidates; its refusals are appended.
    QString told = QStringLiteral("已结清 %1 名工人 %2 的工资，结算付款合计 %3 元。")
                       .arg(outcome.settled)
                       .arg(p.text(), money(outcome.paidNow));
    if (!outcome.refusals.isEmpty())
        told += QStringLiteral("\n\n") + outcome.refusals.join(QLatin1Char('\n'));
    Ui::message(this, told, Ui::Icon::Information);
}

void frmGZJS::unsettle()
{
    if (!session().isAdministrator())
        return;
    const Wages::Period p = period();
    // An empty selection ends up at the "no settlement" message below.
    const QList<Wages::WorkerSums> selected = sumsOf(selectedWorkers());
    QStringList workers;
    QStringList lines;
    for (const Wages::WorkerSums &s : selected) {
        const auto overlapping = Wages::settlementsOverlapping(s.workerId, p);
        if (!overlapping)
            return;
        // Workers with no overlapping settlement are left out.
        if (overlapping->isEmpty())
            continue;
        QStringList periods;
        for (const Wages::Settlement &o : *overlapping)
            periods << o.period.text();
        workers << s.workerId;
        lines << QStringLiteral("%1：%2").arg(who(s), periods.join(QStringLiteral("、")));
    }
    if (workers.isEmpty()) {
        Ui::message(this, QStringLiteral("所选工人在 %1 没有结清记录。").arg(p.text()), Ui::Icon::Exclamation);
        return;
    }
    if (Ui::message(this,
                    QStringLiteral("撤销以下结清？\n\n%1\n\n撤销后，普通用户又可以修改这些期间的用工记录和付款记录。"
                                   "结清时记下的“结算”付款仍然保留。")
                        .arg(lines.join(QLatin1Char('\n'))),
                    Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    int removed = 0;
    for (const QString &worker : std::as_const(workers)) {
        // One call per worker, summing the settlements each removed. The loop stops at the first
        // failed call, and those already undone stay undone.
        const std::optional<int> done = Wages::unsettle(worker, p, session().CurrentUserID, objectName());
        if (!done)
            break;
        removed += *done;
    }
    // No record notice is emitted here, so the list is refreshed directly.
    query();
    if (removed > 0)
        Ui::message(this, QStringLiteral("已撤销 %1 项结清。").arg(removed), Ui::Icon::Information);
}

void Labour::openWages(QWidget *parent)
{
    // The window lives on the stack for as long as execDialog runs it modally.
    frmGZJS window(parent);
    Ui::services().execDialog(&window);
}
