#include "plan/frmjhxz.h"

#include "data/numbers.h"
#include "data/recordnotices.h"
#include "plan/plotchecklist.h"
#include "plan/taskcolours.h"
#include "shell/session.h"
#include "shell/uiservices.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using PlanTasks::Task;

namespace {

QDateEdit *dateEdit(const QDate &date, QWidget *parent)
{
    auto *edit = new QDateEdit(date, parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

frmJHXZ::frmJHXZ(QWidget *parent, const QDate &day) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmJHXZ"));
    setWindowTitle(QStringLiteral("新建计划"));
    const QDate start = day.isValid() ? day : Plan::today();

    cboWork = new QComboBox(this);
    cboWork->addItems(PlanTasks::works());
    txtWorkName = new QLineEdit(this);
    txtWorkName->setPlaceholderText(QStringLiteral("如：套袋、清园"));
    txtWorkName->setMaxLength(20);

    m_plotBox = new PlotChecklist(this);
    lstPlots = m_plotBox->list;
    cmdAllPlots = m_plotBox->all;
    cmdNoPlots = m_plotBox->none;
    m_plots = m_plotBox->plots();

    cboMaterial = new QComboBox(this);
    txtQuantity = new QLineEdit(this);
    txtQuantity->setPlaceholderText(QStringLiteral("每个园地的用量，可不填"));

    optOnce = new QRadioButton(QStringLiteral("一次"), this);
    optEvery = new QRadioButton(QStringLiteral("每隔"), this);
    optYearly = new QRadioButton(QStringLiteral("每年固定日期"), this);
    auto *rules = new QButtonGroup(this);
    rules->addButton(optOnce);
    rules->addButton(optEvery);
    rules->addButton(optYearly);
    optOnce->setChecked(true);
    dtStart = dateEdit(start, this);
    txtInterval = new QLineEdit(QStringLiteral("12"), this);
    txtInterval->setMaximumWidth(60);
    txtMonthDays = new QLineEdit(this);
    txtMonthDays->setPlaceholderText(QStringLiteral("如：03-15、09-01"));
    spnStartYear = new QSpinBox(this);
    spnStartYear->setRange(1990, 2200);
    spnStartYear->setValue(start.year());
    dtEnd = dateEdit(start.addMonths(1), this);
    txtMemo = new QPlainTextEdit(this);
    txtMemo->setMaximumHeight(60);
    lblPreview = new QLabel(this);
    lblPreview->setObjectName(QStringLiteral("lblPreview"));

    auto *buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmJHXZ::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Layout: the work and material on the left, the plots on the right, the rule below.
    auto *work = new QFormLayout;
    work->addRow(QStringLiteral("工作类别："), cboWork);
    work->addRow(QStringLiteral("工作名称："), txtWorkName);
    work->addRow(QStringLiteral("农资（购买记录）："), cboMaterial);
    work->addRow(QStringLiteral("每园地数量："), txtQuantity);
    work->addRow(QStringLiteral("备注："), txtMemo);

    QGroupBox *plotBox = m_plotBox;

    auto *ruleBox = new QGroupBox(QStringLiteral("日期规则"), this);
    auto *ruleLayout = new QGridLayout(ruleBox);
    ruleLayout->addWidget(optOnce, 0, 0);
    ruleLayout->addWidget(optEvery, 1, 0);
    auto *every = new QHBoxLayout;
    every->addWidget(txtInterval);
    every->addWidget(new QLabel(QStringLiteral("天一次"), this));
    every->addStretch();
    ruleLayout->addLayout(every, 1, 1);
    ruleLayout->addWidget(optYearly, 2, 0);
    ruleLayout->addWidget(txtMonthDays, 2, 1);
    ruleLayout->addWidget(new QLabel(QStringLiteral("开始日期："), this), 0, 2);
    ruleLayout->addWidget(dtStart, 0, 3);
    ruleLayout->addWidget(new QLabel(QStringLiteral("开始年份："), this), 2, 2);
    ruleLayout->addWidget(spnStartYear, 2, 3);
    ruleLayout->addWidget(new QLabel(QStringLiteral("结束日期："), this), 1, 2);
    ruleLayout->addWidget(dtEnd, 1, 3);

    auto *top = new QHBoxLayout;
    top->addLayout(work, 3);
    top->addWidget(plotBox, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ruleBox);
    layout->addWidget(lblPreview);
    layout->addWidget(buttons);

    connect(cboWork, &QComboBox::currentIndexChanged, this, [this] { loadMaterials(); updatePreview(); });
    connect(lstPlots, &QListWidget::itemChanged, this, &frmJHXZ::updatePreview);
    for (QRadioButton *b : {optOnce, optEvery, optYearly})
        connect(b, &QRadioButton::toggled, this, [this] { showRuleFields(); updatePreview(); });
    for (QDateEdit *d : {dtStart, dtEnd})
        connect(d, &QDateEdit::dateChanged, this, &frmJHXZ::updatePreview);
    for (QLineEdit *e : {txtInterval, txtMonthDays})
        connect(e, &QLineEdit::textChanged, this, &frmJHXZ::updatePreview);
    connect(spnStartYear, &QSpinBox::valueChanged, this, &frmJHXZ::updatePreview);

    loadMaterials();
    showRuleFields();
    updatePreview();
}

void frmJHXZ::loadMaterials()
{
    const QString work = cboWork->currentText();
    txtWorkName->setEnabled(work == PlanTasks::OtherWork);
    cboMaterial->clear();
    cboMaterial->addItem(QStringLiteral("（不指定）"));
    const auto kind = PlanTasks::materialKind(work);
    cboMaterial->setEnabled(kind.has_value());
    if (!kind)
        return;
    if (const auto list = PlanStore::purchases(*kind))
        for (const PlanStore::Choice &c : *list) {
            cboMaterial->addItem(QStringLiteral("%1（%2购）").arg(c.name, c.detail), c.id);
            cboMaterial->setItemData(cboMaterial->count() - 1, c.name, Qt::UserRole + 1);
        }
}

void frmJHXZ::showRuleFields()
{
    txtInterval->setEnabled(optEvery->isChecked());
    dtStart->setEnabled(!optYearly->isChecked());
    txtMonthDays->setEnabled(optYearly->isChecked());
    spnStartYear->setEnabled(optYearly->isChecked());
    dtEnd->setEnabled(!optOnce->isChecked());
}

Recurrence::Rule frmJHXZ::rule() const
{
    Recurrence::Rule r;
    if (optEvery->isChecked()) {
        r.type = Recurrence::Type::EveryDays;
        const QString n = txtInterval->text().trimmed();
        r.interval = Numbers::isNumber(n, true) && !n.isEmpty() ? n.toInt() : 0;
    } else if (optYearly->isChecked()) {
        r.type = Recurrence::Type::Yearly;
        r.monthDays = Recurrence::parseMonthDays(txtMonthDays->text()).value_or(QList<Recurrence::MonthDay>());
        r.startYear = spnStartYear->value();
    }
    r.start = dtStart->date();
    r.end = dtEnd->date();
    return r;
}

QStringList frmJHXZ::checkedPlots() const
{
    QStringList ids;
    for (int i = 0; i < lstPlots->count(); ++i)
        if (lstPlots->item(i)->checkState() == Qt::Checked)
            ids << lstPlots->item(i)->data(Qt::UserRole).toString();
    return ids;
}

QList<Task> frmJHXZ::tasks(QString *refusal) const
{
    const auto refuse = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return QList<Task>();
    };
    const QString work = cboWork->currentText();
    if (work == PlanTasks::OtherWork && txtWorkName->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请填写工作名称（如：套袋）。"));
    const QString quantity = txtQuantity->text().trimmed();
    if (!Numbers::isNumber(quantity))
        return refuse(QStringLiteral("每园地数量“%1”不是数字，请重新输入。").arg(quantity));
    if (Numbers::leadingNumber(quantity) < 0)
        return refuse(QStringLiteral("每园地数量不能小于0。"));
    if (optEvery->isChecked()) {
        const QString n = txtInterval->text().trimmed();
        if (!Numbers::isNumber(n, true) || n.isEmpty() || n.toInt() <= 0)
            return refuse(QStringLiteral("间隔天数必须是大于0的整数。"));
    }
    if (optYearly->isChecked() && !Recurrence::parseMonthDays(txtMonthDays->text()))
        return refuse(QStringLiteral("每年的日期“%1”无法识别，请写成 03-15、09-01 的样子。").arg(txtMonthDays->text().trimmed()));
    const Recurrence::Rule r = rule();
    const QString problem = Recurrence::problem(r);
    if (!problem.isEmpty())
        return refuse(problem);
    const QStringList plots = checkedPlots();
    if (plots.isEmpty())
        return refuse(QStringLiteral("请至少选择一个园地。"));
    const QList<QDate> days = Recurrence::dates(r);
    if (days.isEmpty())
        return refuse(QStringLiteral("这条规则在开始和结束日期之间没有日子。"));
    const qsizetype total = days.size() * plots.size();
    if (total > PlanStore::MaxTasksAtOnce)
        return refuse(QStringLiteral("将生成 %1 项任务，超过了一次 %2 项的上限。请减少园地或缩短计划的时间。")
                          .arg(total)
                          .arg(PlanStore::MaxTasksAtOnce));

    Task base;
    base.work = work;
    base.name = work == PlanTasks::OtherWork ? txtWorkName->text().trimmed() : QString();
    if (cboMaterial->currentIndex() > 0) {
        base.materialId = cboMaterial->currentData().toString();
        base.materialName = cboMaterial->currentData(Qt::UserRole + 1).toString();
    }
    base.quantity = Numbers::leadingNumber(quantity);
    base.rule = Recurrence::words(r);
    base.memo = txtMemo->toPlainText().trimmed();
    base.series = QStringLiteral("new");
    QList<Task> list;
    list.reserve(total);
    for (const QDate &day : days)
        for (const PlanStore::Choice &plot : m_plots)
            if (plots.contains(plot.id)) {
                Task t = base;
                t.date = day;
                t.plotId = plot.id;
                t.plotName = plot.name;
                list << t;
            }
    return list;
}

void frmJHXZ::updatePreview()
{
    const int plots = int(checkedPlots().size());
    const QString problem = Recurrence::problem(rule());
    const int days = problem.isEmpty() ? int(Recurrence::dates(rule()).size()) : 0;
    QString text = QStringLiteral("将生成 %1 项任务（%2 个园地 × %3 天）").arg(plots * days).arg(plots).arg(days);
    if (!problem.isEmpty())
        text += QStringLiteral("　") + problem;
    else if (days > 0)
        text += QStringLiteral("　") + Recurrence::words(rule());
    lblPreview->setText(text);
}

bool frmJHXZ::store()
{
    QString refusal;
    const QList<Task> list = tasks(&refusal);
    if (list.isEmpty()) {
        Ui::message(this, refusal, Ui::Icon::Exclamation);
        return false;
    }
    const PlanStore::Outcome outcome = PlanStore::add(list, session().CurrentUserID, objectName());
    if (!outcome.ok) {
        if (!outcome.refusal.isEmpty())
            Ui::message(this, outcome.refusal, Ui::Icon::Exclamation);
        return false;
    }
    m_stored = outcome.ids;
    emit RecordNotices::instance().recordsStored(Kind::JH);
    emit RecordNotices::instance().recordsChanged(Kind::JH, RecordNotices::Change::Background, this);
    return true;
}

void frmJHXZ::accept()
{
    if (store())
        QDialog::accept();
}
