/*
 * Builds three plan windows: one applies a template to a year and plots, one picks the years for
 * copying a season's plan, and one manages templates. The apply and management windows read the
 * shipped templates followed by the user's own into m_templates. That list has the same order as
 * their combo box or list, so a row index selects a template. Applying turns the chosen template,
 * year and checked plots into tasks through PlanTemplates::tasksFor, recounts them in a preview on
 * every change, and stores them through PlanStore::add on OK. Managing saves a year's tasks as a
 * template or deletes a user's template, then reloads its list.
 */
#include "plan/templatedialogs.h"

#include "data/numbers.h"
#include "data/recordnotices.h"
#include "plan/plotchecklist.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using PlanTasks::Task;

namespace {

// The spin box clamps a year outside 1990 to 2200, so the shown year can differ from the one
// passed.
QSpinBox *yearBox(int year, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(1990, 2200);
    box->setValue(year);
    box->setSuffix(QStringLiteral("年"));
    return box;
}

QTableWidget *linesGrid(QWidget *parent)
{
    // Eight read-only columns in the order showTemplateLines fills them; clicking selects whole
    // rows.
    auto *grid = new QTableWidget(0, 8, parent);
    grid->setHorizontalHeaderLabels({QStringLiteral("工作"), QStringLiteral("名称"), QStringLiteral("农资"),
                                     QStringLiteral("数量"), QStringLiteral("开始"), QStringLiteral("间隔天数"),
                                     QStringLiteral("结束"), QStringLiteral("备注")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

QString labelOf(const PlanTemplates::Template &t)
{
    return t.shipped ? QStringLiteral("%1（内置，%2）").arg(t.name, t.crop) : QStringLiteral("%1（%2）").arg(t.name, t.crop);
}

void tellOutcome(QWidget *parent, const PlanStore::Outcome &outcome)
{
    // Only a failed outcome with a reason is shown; a failure without a reason stays silent here,
    // and success is not announced.
    if (!outcome.ok && !outcome.refusal.isEmpty())
        Ui::message(parent, outcome.refusal, Ui::Icon::Exclamation);
}

} // namespace

void showTemplateLines(QTableWidget *grid, const PlanTemplates::Template &t)
{
    // Setting the row count from the line count drops rows left over from a longer template.
    grid->setRowCount(int(t.lines.size()));
    for (int r = 0; r < t.lines.size(); ++r) {
        const PlanTemplates::Line &l = t.lines[r];
        // A line with interval 0 or less is a one-off: it shows the literal 一次 and a blank end
        // even if an end is stored. A quantity of 0 or less shows empty.
        const QStringList cells{l.work,
                                l.workName,
                                l.material,
                                l.quantity > 0 ? Numbers::toText(l.quantity) : QString(),
                                l.start,
                                l.interval > 0 ? QString::number(l.interval) : QStringLiteral("一次"),
                                l.interval > 0 ? l.end : QString(),
                                l.memo};
        for (int c = 0; c < cells.size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    grid->resizeColumnsToContents();
}

frmApplyTemplate::frmApplyTemplate(QWidget *parent, int year) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmJHMBYY"));
    setWindowTitle(QStringLiteral("应用模板"));
    WindowFit::resizeWithin(this, {860, 560});
    // Shipped templates come first, then the user's own; if reading the user's fails, only the
    // shipped ones are offered.
    m_templates = PlanTemplates::shipped();
    if (const auto own = PlanTemplates::own())
        m_templates << *own;
    cboTemplate = new QComboBox(this);
    for (const PlanTemplates::Template &t : std::as_const(m_templates))
        cboTemplate->addItem(labelOf(t));
    spnYear = yearBox(year, this);
    m_plotBox = new PlotChecklist(this);
    // The checklist's list and all/none buttons are kept as public members so callers can reach
    // them directly.
    lstPlots = m_plotBox->list;
    cmdAllPlots = m_plotBox->all;
    cmdNoPlots = m_plotBox->none;
    grdLines = linesGrid(this);
    lblPreview = new QLabel(this);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // OK goes to this class's accept(), which stores first and closes only on success; cancel
    // closes at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &frmApplyTemplate::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("模板："), cboTemplate);
    form->addRow(QStringLiteral("年份："), spnYear);
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(grdLines, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addWidget(m_plotBox, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(lblPreview);
    layout->addWidget(buttons);

    // Changing the template redraws its lines and recounts; year and plot changes only recount, as
    // the lines stay the same.
    connect(cboTemplate, &QComboBox::currentIndexChanged, this, [this] { showLines(); updatePreview(); });
    connect(spnYear, &QSpinBox::valueChanged, this, &frmApplyTemplate::updatePreview);
    connect(lstPlots, &QListWidget::itemChanged, this, &frmApplyTemplate::updatePreview);
    // The combo box was filled before this connection existed, so the first template's lines and
    // count are shown here by hand.
    showLines();
    updatePreview();
}

void frmApplyTemplate::showLines()
{
    const int i = cboTemplate->currentIndex();
    // The index is checked because the combo box is empty, with index -1, when no template could
    // be read.
    if (i >= 0 && i < m_templates.size())
        showTemplateLines(grdLines, m_templates[i]);
}

QList<Task> frmApplyTemplate::tasks(QString *refusal) const
{
    const int i = cboTemplate->currentIndex();
    // The two early returns write through refusal without a null check, so callers must pass a
    // pointer.
    if (i < 0 || i >= m_templates.size()) {
        *refusal = QStringLiteral("请选择模板。");
        return {};
    }
    const QList<PlanStore::Choice> plots = m_plotBox->checked();
    if (plots.isEmpty()) {
        *refusal = QStringLiteral("请至少选择一个园地。");
        return {};
    }
    // A failed purchase read gives nullopt without a reason; it becomes an empty list and leaves
    // refusal as the caller set it.
    return PlanTemplates::tasksFor(m_templates[i], spnYear->value(), plots, refusal).value_or(QList<Task>());
}

void frmApplyTemplate::updatePreview()
{
    QString refusal;
    const QList<Task> list = tasks(&refusal);
    // Every line's days for every plot: two lines on one day count twice.
    QSet<QString> plots;
    for (const Task &t : list)
        plots.insert(t.plotId);
    // Tasks per plot: with 2 plots and 12 tasks, the preview says 2 plots × 6 days.
    const qsizetype days = plots.isEmpty() ? 0 : list.size() / plots.size();
    // With no tasks, the reason, if there is one, follows the zero count.
    lblPreview->setText(list.isEmpty() ? QStringLiteral("将生成 0 项任务　%1").arg(refusal)
                                       : QStringLiteral("将生成 %1 项任务（%2 个园地 × %3 天）")
                                             .arg(list.size())
                                             .arg(plots.size())
                                             .arg(days));
}

bool frmApplyTemplate::store()
{
    QString refusal;
    const QList<Task> list = tasks(&refusal);
    if (list.isEmpty()) {
        // When there are no tasks and no reason, a general message stands in for the reason.
        Ui::message(this, refusal.isEmpty() ? QStringLiteral("这个模板没有可生成的任务。") : refusal, Ui::Icon::Exclamation);
        return false;
    }
    const PlanStore::Outcome outcome = PlanStore::add(list, session().CurrentUserID, objectName());
    tellOutcome(this, outcome);
    if (!outcome.ok)
        return false;
    // On success, two notices go out: plan records were stored, and plan records changed as a
    // background change sent by this window.
    emit RecordNotices::instance().recordsStored(Kind::JH);
    emit RecordNotices::instance().recordsChanged(Kind::JH, RecordNotices::Change::Background, this);
    return true;
}

void frmApplyTemplate::accept()
{
    // Closing only after a successful store keeps the user's choices in place after a refusal.
    if (store())
        QDialog::accept();
}

frmCopySeason::frmCopySeason(QWidget *parent, int year) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmJHFZ"));
    setWindowTitle(QStringLiteral("复制上季计划"));
    // Copying defaults to the year before into the given year.
    spnFrom = yearBox(year - 1, this);
    spnTo = yearBox(year, this);
    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("复制哪一年的计划："), spnFrom);
    form->addRow(QStringLiteral("复制到："), spnTo);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("复制"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Accepting only closes; the chosen years are then read through fromYear and toYear.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblInfo);
    layout->addWidget(buttons);
    connect(spnFrom, &QSpinBox::valueChanged, this, &frmCopySeason::updateInfo);
    connect(spnTo, &QSpinBox::valueChanged, this, &frmCopySeason::updateInfo);
    updateInfo();
}

int frmCopySeason::fromYear() const
{
    return spnFrom->value();
}

int frmCopySeason::toYear() const
{
    return spnTo->value();
}

void frmCopySeason::updateInfo()
{
    // A failed count shows as 0, the same as an empty year.
    const auto from = PlanStore::countInYear(fromYear());
    const auto to = PlanStore::countInYear(toYear());
    lblInfo->setText(QStringLiteral("%1年有 %2 项任务，复制后按相同的月日排入%3年，状态都为“计划”。%3年现有 %4 项任务。")
                         .arg(fromYear())
                         .arg(from.value_or(0))
                         .arg(toYear())
                         .arg(to.value_or(0)));
}

frmTemplates::frmTemplates(QWidget *parent, int year) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmJHMB"));
    setWindowTitle(QStringLiteral("模板管理"));
    WindowFit::resizeWithin(this, {900, 560});
    lstTemplates = new QListWidget(this);
    grdLines = linesGrid(this);
    txtName = new QLineEdit(this);
    // A name is at most 20 characters, the same length save() cuts a template name to.
    txtName->setMaxLength(20);
    cboCrop = new QComboBox(this);
    // The box is editable, so a crop outside the listed ones can be typed.
    cboCrop->setEditable(true);
    cboCrop->addItems(PlanTemplates::crops());
    spnYear = yearBox(year, this);
    cmdSave = new QPushButton(QStringLiteral("保存为模板"), this);
    cmdDelete = new QPushButton(QStringLiteral("删除模板"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    // Without auto-default, none of these buttons takes Enter as the default button.
    for (QPushButton *b : {cmdSave, cmdDelete, close})
        b->setAutoDefault(false);

    auto *saveBox = new QGroupBox(QStringLiteral("把一年的计划保存为模板"), this);
    auto *form = new QFormLayout(saveBox);
    form->addRow(QStringLiteral("年份："), spnYear);
    form->addRow(QStringLiteral("模板名称："), txtName);
    form->addRow(QStringLiteral("作物："), cboCrop);
    form->addRow(cmdSave);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("模板："), this));
    left->addWidget(lstTemplates, 1);
    left->addWidget(cmdDelete);
    left->addWidget(saveBox);
    auto *layout = new QHBoxLayout;
    layout->addLayout(left, 1);
    layout->addWidget(grdLines, 3);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(layout, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    outer->addLayout(bottom);

    connect(lstTemplates, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_templates.size())
            showTemplateLines(grdLines, m_templates[row]);
        // Delete is enabled only for a user template; row -1, as after clearing the list, disables
        // it.
        cmdDelete->setEnabled(row >= 0 && row < m_templates.size() && !m_templates[row].shipped);
    });
    connect(cmdSave, &QPushButton::clicked, this, &frmTemplates::saveSeason);
    connect(cmdDelete, &QPushButton::clicked, this, &frmTemplates::deleteTemplate);
    // Close accepts, as nothing waits to be saved: save and delete write at once.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

void frmTemplates::reload()
{
    // Same order as in frmApplyTemplate, so list rows and m_templates match one to one.
    m_templates = PlanTemplates::shipped();
    if (const auto own = PlanTemplates::own())
        m_templates << *own;
    lstTemplates->clear();
    for (const PlanTemplates::Template &t : std::as_const(m_templates))
        lstTemplates->addItem(labelOf(t));
    // An empty list leaves no row current.
    lstTemplates->setCurrentRow(m_templates.isEmpty() ? -1 : 0);
}

bool frmTemplates::saveSeason()
{
    const QString name = txtName->text().trimmed();
    if (name.isEmpty()) {
        Ui::message(this, QStringLiteral("请填写模板名称。"), Ui::Icon::Exclamation);
        return false;
    }
    // A user template may not take a shipped template's name; this is checked before the year is
    // read.
    for (const PlanTemplates::Template &t : PlanTemplates::shipped())
        if (t.name == name) {
            Ui::message(this, QStringLiteral("“%1”是内置模板的名称，请换一个名称。").arg(name), Ui::Icon::Exclamation);
            return false;
        }
    const auto tasks = PlanStore::tasksOfYear(spnYear->value());
    // A failed read returns false without a message from this window.
    if (!tasks)
        return false;
    if (tasks->isEmpty()) {
        Ui::message(this, QStringLiteral("%1年没有农事计划，无法保存为模板。").arg(spnYear->value()), Ui::Icon::Exclamation);
        return false;
    }
    // Replacing a user template of the same name needs a Yes; its old lines are deleted inside
    // save()'s transaction.
    for (const PlanTemplates::Template &t : std::as_const(m_templates))
        if (!t.shipped && t.name == name
            && Ui::message(this, QStringLiteral("已有名为“%1”的模板。要用%2年的计划替换它吗？").arg(name).arg(spnYear->value()),
                           Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No)
                   != QMessageBox::Yes)
            return false;
    // The crop is trimmed here, and save() cuts it to 10 characters.
    const PlanTemplates::Template t = PlanTemplates::fromTasks(name, cboCrop->currentText().trimmed(), *tasks);
    if (!PlanTemplates::save(t, session().CurrentUserID, objectName()))
        return false;
    reload();
    // After reload selected row 0, the template just saved is selected again, found by name among
    // the user's templates.
    for (int i = 0; i < m_templates.size(); ++i)
        if (!m_templates[i].shipped && m_templates[i].name == name)
            lstTemplates->setCurrentRow(i);
    Ui::message(this, QStringLiteral("已保存模板“%1”，共 %2 行。").arg(name).arg(t.lines.size()), Ui::Icon::Information);
    return true;
}

bool frmTemplates::deleteTemplate()
{
    const int row = lstTemplates->currentRow();
    // Shipped templates come from the resource file, not the table, so they cannot be deleted.
    if (row < 0 || row >= m_templates.size() || m_templates[row].shipped) {
        Ui::message(this, QStringLiteral("请选择一个自己保存的模板（内置模板不能删除）。"), Ui::Icon::Exclamation);
        return false;
    }
    const QString name = m_templates[row].name;
    if (Ui::message(this, QStringLiteral("删除模板“%1”吗？已生成的计划任务不受影响。").arg(name), Ui::Icon::Question,
                    QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    // Deletion goes by name, so every line of that name goes together; tasks already made from the
    // template stay.
    if (!PlanTemplates::remove(name, session().CurrentUserID, objectName()))
        return false;
    reload();
    return true;
}
