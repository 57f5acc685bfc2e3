// The entry form recording planned work: one record per task's plot, the tasks marked done with them.
#include "entry/entryform.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/numbers.h"
#include "data/tasklinks.h"
#include "entry/chooser.h"
#include "entry/safetychecks.h"
#include "shell/clock.h"
#include "shell/session.h"
#include "shell/uiservices.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace Entry {

void EntryForm::recordPlannedWork(const QList<PlanTasks::Task> &tasks)
{
    if (m_modifying || tasks.isEmpty() || !m_plot)
        return;
    m_tasks = tasks;
    const PlanTasks::Task &first = tasks.first();

    if (!m_plot->choose(first.plotId)) {
        m_plot->clearChoice(); // no other plot stands in for it
        Ui::message(this, QStringLiteral("计划的园地“%1”已不存在，无法按计划记录。").arg(first.plotName.trimmed()),
                    Ui::Icon::Exclamation);
    }
    lockPlot();

    // The purchase planned, while it is still there; otherwise nothing is chosen and the user picks one.
    if (m_material && !(!first.materialId.isEmpty() && m_material->choose(first.materialId))) {
        m_material->clearChoice();
        const QString material = kind() == Kind::SF ? QStringLiteral("肥料") : QStringLiteral("农药");
        if (!first.materialId.isEmpty())
            Ui::message(this,
                        QStringLiteral("计划使用的%1“%2”的购买记录已不存在，请选择%1。")
                            .arg(material, first.materialName.trimmed()),
                        Ui::Icon::Exclamation);
    }
    if (first.quantity > 0 && field(QStringLiteral("txtSL")))
        setFieldText(QStringLiteral("txtSL"), Numbers::toText(first.quantity));
    if (!first.name.trimmed().isEmpty() && field(QStringLiteral("txtName")))
        setFieldText(QStringLiteral("txtName"), first.name.trimmed());
    if (!first.memo.trimmed().isEmpty())
        setFieldText(QStringLiteral("txtMemo"), first.memo.trimmed());
    // Work is recorded once it is done: a task planned for a later day is recorded as done today.
    const QDate today = Clock::now().date();
    const QDate day = first.date.isValid() && first.date <= today ? first.date : today;
    for (const FieldDescription &f : m_description.fields)
        if (f.type == FieldType::Date)
            setFieldText(f.name, Dates::toText(day));

    QStringList plots;
    for (const PlanTasks::Task &task : tasks)
        plots << task.plotName.trimmed();
    lblPlots = new QLabel(this);
    lblPlots->setObjectName(QStringLiteral("lblPlots"));
    lblPlots->setWordWrap(true);
    lblPlots->setStyleSheet(QStringLiteral("QLabel { color: #1f4e99; font-weight: bold; padding: 4px; }"));
    if (tasks.size() > 1)
        lblPlots->setText(QStringLiteral("本次为 %1 共%2个园地各保存一条记录").arg(plots.join(QStringLiteral("、"))).arg(tasks.size()));
    else
        lblPlots->setText(QStringLiteral("按计划记录：%1 %2（计划日期 %3）")
                              .arg(plots.first(), first.title(), Dates::toText(first.date)));
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertWidget(0, lblPlots);
}

// The plot comes from the task: choosing another would record the work where it was not planned.
void EntryForm::lockPlot()
{
    m_plot->element(1)->setEnabled(false);
}

// The form's row once for each task's plot, the plot's details copied as choosing it copies them.
std::optional<QList<QVariantList>> EntryForm::plannedRows()
{
    QList<QVariantList> rows;
    QString missing;
    for (int i = 0; i < m_tasks.size(); ++i) {
        if (i > 0 && !m_plot->choose(m_tasks[i].plotId)) {
            missing = m_tasks[i].plotName.trimmed();
            break;
        }
        rows << rowValues();
    }
    if (m_tasks.size() > 1)
        m_plot->choose(m_tasks.first().plotId);
    lockPlot();
    if (!missing.isEmpty()) {
        Ui::message(this, QStringLiteral("园地“%1”已不存在，没有保存任何记录。").arg(missing), Ui::Icon::Exclamation);
        return std::nullopt;
    }
    return rows;
}

bool EntryForm::storePlannedWork()
{
    if (!validate())
        return false;
    std::optional<QList<QVariantList>> rows = plannedRows();
    if (!rows)
        return false;
    const auto refuseDuplicateOn = [this](int i) {
        Ui::message(this,
                    m_tasks.size() > 1
                        ? QStringLiteral("园地“%1”已经存在相同内容的记录！\n\n没有保存任何记录。").arg(m_tasks[i].plotName.trimmed())
                        : QStringLiteral("已经存在相同内容的记录！"),
                    Ui::Icon::Exclamation);
        setFocusTo(m_description.duplicateFocus);
    };
    const EntryWrite write = writer();
    for (int i = 0; i < rows->size(); ++i) {
        const std::optional<bool> found = write.isDuplicate(rows->at(i));
        if (!found)
            return false;
        if (*found) {
            refuseDuplicateOn(i);
            return false;
        }
    }
    if (rows->size() > 1
        && Ui::message(this,
                       QStringLiteral("将为%1个园地各保存一条%2记录，是否继续？").arg(rows->size()).arg(m_tasks.first().work),
                       Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    // Every plot is asked about (a season limit is per plot); the pesticide's ban once.
    if (m_description.safety)
        for (int i = 0; i < rows->size(); ++i)
            if (!confirmSafety(this, *m_description.safety, (*rows)[i], QString(), i == 0))
                return false;

    std::optional<Outcome> written;
    WriteResult result;
    int duplicateOn = -1;
    TaskLinks::Marked marked = TaskLinks::Marked::Failed;
    {
        // The records and the tasks they do: all of them or none.
        Transaction transaction;
        if (!transaction.isActive() || !Module1::lockForWriting(m_info.table))
            return false;
        QList<std::pair<QString, QString>> links;
        for (int i = 0; i < rows->size(); ++i) {
            const std::optional<bool> found = write.isDuplicate(rows->at(i));
            if (!found)
                return false;
            if (*found) {
                duplicateOn = i;
                break;
            }
            if (Kinds::copiesWorker(kind()) && (written = write.settledLock(&(*rows)[i], std::nullopt, &result)))
                break;
            written = write.replaceRow(rows->at(i), std::nullopt, &result);
            if (written != Outcome::Done)
                break;
            links.append({m_tasks[i].id, result.id});
        }
        if (duplicateOn < 0 && written == Outcome::Done) {
            marked = TaskLinks::markDone(links, session().CurrentUserID, objectName());
            if (marked == TaskLinks::Marked::Done && transaction.commit()) {
                m_storedCount = int(links.size());
                return true;
            }
        }
    }
    // Told after the transaction has ended, so that nobody waits on this computer's message box.
    if (duplicateOn >= 0)
        refuseDuplicateOn(duplicateOn);
    else if (written == Outcome::NothingTaken)
        Ui::message(this, QStringLiteral("记录没有保存：数据库不接受新的记录。数据库中可能有别的程序加入的设置，"
                                         "请用最近的备份恢复。"),
                    Ui::Icon::Critical);
    else if (written == Outcome::Refused)
        Ui::message(this, result.message, Ui::Icon::Exclamation);
    else if (written == Outcome::Done && marked == TaskLinks::Marked::Changed)
        Ui::message(this, QStringLiteral("计划已在别处记录、跳过或删除，没有保存任何记录。"), Ui::Icon::Exclamation);
    return false;
}

} // namespace Entry
