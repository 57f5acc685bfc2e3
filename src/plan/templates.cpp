/*
 * Provides plan templates: shipped ones read once from a bundled JSON resource, and the user's own
 * stored in table jhmb, one row per line, grouped by name. fromTasks turns a year's tasks into
 * template lines, folding each series with an even day gap into one repeating line. tasksFor
 * expands a template back into dated tasks for each plot in a given year and links each material
 * name to a purchase. save replaces a name's rows and remove deletes them, each in one transaction
 * that writes every deleted and added row to history.
 */
#include "plan/templates.h"

#include "data/batches.h"
#include "data/dates.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/schema.h"
#include "shell/clock.h"
#include "plan/recurrence.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

using PlanTasks::Task;

namespace PlanTemplates {

namespace {

// The column order must match Schema's column names for the template table, because rowMap pairs
// them by position and own() reads them by these indexes.
const QString SelectLines = QStringLiteral(
    "select mbID, mbName, mbzw, mblx, mbgzmc, mbnzName, mbsl, mbstart, mbjg, mbend, mbmemo from jhmb ");

QString monthDay(const QDate &d)
{
    return Recurrence::toText({d.month(), d.day()});
}

QVariantMap rowMap(const RecordSet &rows, int r)
{
    QVariantMap map;
    for (int c = 0; c < rows.columnCount(); ++c)
        map.insert(Schema::columnNames(Schema::PlanTemplateTable).value(c), rows.value(r, c));
    return map;
}

} // namespace

QStringList crops()
{
    // These are only suggestions for the editable crop box; other crop text is accepted.
    return {QStringLiteral("苹果"), QStringLiteral("梨"), QStringLiteral("桃"), QStringLiteral("葡萄"),
            QStringLiteral("樱桃"), QStringLiteral("柑橘"), QStringLiteral("其他")};
}

const QList<Template> &shipped()
{
    // The list is read on the first call and kept afterwards. An unreadable resource or malformed
    // JSON gives an empty list, since missing values read as empty.
    static const QList<Template> list = [] {
        QList<Template> templates;
        QFile file(QStringLiteral(":/plantemplates.json"));
        if (!file.open(QIODevice::ReadOnly))
            return templates;
        const QJsonArray all = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("templates")).toArray();
        for (const QJsonValue &v : all) {
            const QJsonObject o = v.toObject();
            Template t{o.value(QLatin1String("name")).toString(), o.value(QLatin1String("crop")).toString(), true, {}};
            for (const QJsonValue &lv : o.value(QLatin1String("lines")).toArray()) {
                const QJsonObject l = lv.toObject();
                // A missing quantity or every key reads as 0, which makes the line a one-off with
                // no quantity shown.
                t.lines << Line{l.value(QLatin1String("work")).toString(),   l.value(QLatin1String("name")).toString(),
                                l.value(QLatin1String("material")).toString(), l.value(QLatin1String("quantity")).toDouble(),
                                l.value(QLatin1String("start")).toString(),  l.value(QLatin1String("every")).toInt(),
                                l.value(QLatin1String("end")).toString(),    l.value(QLatin1String("memo")).toString()};
            }
            templates << t;
        }
        return templates;
    }();
    return list;
}

std::optional<QList<Template>> own()
{
    // Ordering by name keeps each template's rows together, which the grouping below needs; within
    // a name, lines come by start text, then by id.
    const auto rows = Module1::ExecuteSQL(SelectLines + QStringLiteral("order by mbName, mbstart, mbID"));
    if (!rows)
        return std::nullopt;
    QList<Template> templates;
    for (int r = 0; r < rows->RecordCount(); ++r) {
        const QString name = rows->text(r, 1).trimmed();
        // A new template starts whenever the trimmed name differs from the previous row's, and it
        // takes its crop from its first row only.
        if (templates.isEmpty() || templates.last().name != name)
            templates << Template{name, rows->text(r, 2).trimmed(), false, {}};
        templates.last().lines << Line{rows->text(r, 3).trimmed(), rows->text(r, 4).trimmed(), rows->text(r, 5).trimmed(),
                                       rows->number(r, 6),         rows->text(r, 7).trimmed(), int(rows->number(r, 8)),
                                       rows->text(r, 9).trimmed(), rows->text(r, 10)};
    }
    return templates;
}

Template fromTasks(const QString &name, const QString &crop, const QList<Task> &tasks)
{
    Template t{name, crop, false, {}};
    QStringList order;
    QHash<QString, QList<const Task *>> bySeries;
    for (const Task &task : tasks) {
        // A task without a series stands alone, keyed by its own id; order keeps the first-seen
        // order that QHash iteration would not.
        const QString key = task.series.isEmpty() ? task.id : task.series;
        if (!bySeries.contains(key))
            order << key;
        // These pointers point into the caller's list and are valid only during this call.
        bySeries[key] << &task;
    }
    for (const QString &key : std::as_const(order)) {
        const QList<const Task *> &series = bySeries[key];
        QList<QDate> days;
        for (const Task *task : series)
            if (!days.contains(task->date))
                days << task->date;
        std::sort(days.begin(), days.end());
        const Task &first = *series.first();
        // The line takes its work, name, material, quantity and memo from the series' first task;
        // other tasks in the series that differ in these are not kept.
        Line line{first.work, first.name, first.materialName, first.quantity, {}, 0, {}, first.memo};
        // gap holds the first step and turns -1 on any uneven step. For example, Mar 1, 8 and 15
        // give gap 7 and one line from Mar 1 to Mar 15. Mar 1, 8 and 20 give -1 and three one-day
        // lines.
        int gap = days.size() > 1 ? int(days[0].daysTo(days[1])) : 0;
        for (qsizetype i = 1; i < days.size(); ++i)
            if (days[i - 1].daysTo(days[i]) != gap)
                gap = -1;
        // Two days are two days, not a rhythm.
        if (gap > 0 && days.size() > 2) {
            // Only month and day are kept, so the line can be applied to any year.
            line.start = monthDay(days.first());
            line.end = monthDay(days.last());
            line.interval = gap;
            t.lines << line;
        } else {
            for (const QDate &d : std::as_const(days)) {
                line.start = line.end = monthDay(d);
                t.lines << line;
            }
        }
    }
    return t;
}

std::optional<QList<Task>> tasksFor(const Template &t, int year, const QList<PlanStore::Choice> &plots, QString *refusal)
{
    // Each material name plans its newest purchase of the work's kind.
    QHash<Kind, QHash<QString, PlanStore::Choice>> newest;
    QList<Task> tasks;
    for (qsizetype i = 0; i < t.lines.size(); ++i) {
        const Line &line = t.lines[i];
        const auto start = Recurrence::parseMonthDay(line.start);
        // An empty end means the line ends on its start day.
        const auto end = Recurrence::parseMonthDay(line.end.isEmpty() ? line.start : line.end);
        if (!start || !end) {
            if (refusal)
                *refusal = QStringLiteral("模板第%1行的日期“%2”无法识别。").arg(i + 1).arg(line.start);
            // A bad date gives an empty list, not nullopt; nullopt is kept for a failed purchase
            // read.
            return QList<Task>();
        }
        Recurrence::Rule rule;
        rule.start = Recurrence::onYear(year, *start);
        // Only lines with an interval get the every-N-days type and an end; the others keep the
        // rule's defaults.
        if (line.interval > 0) {
            rule.type = Recurrence::Type::EveryDays;
            rule.interval = line.interval;
            rule.end = Recurrence::onYear(year, *end);
        }
        const QString problem = Recurrence::problem(rule);
        // Any problem Recurrence reports stops the whole template and names the line, counted from
        // 1.
        if (!problem.isEmpty()) {
            if (refusal)
                *refusal = QStringLiteral("模板第%1行：%2").arg(i + 1).arg(problem);
            return QList<Task>();
        }
        Task base;
        base.work = line.work;
        base.name = line.workName;
        base.materialName = line.material;
        base.quantity = line.quantity;
        base.memo = line.memo;
        base.rule = Recurrence::words(rule);
        // All tasks from one line share a series such as line0, so fromTasks groups them back into
        // one line.
        base.series = QStringLiteral("line%1").arg(i);
        // Only a work with a material kind and a named material gets an id; purchases are read
        // once per kind and cached in newest.
        if (const auto kind = PlanTasks::materialKind(line.work); kind && !line.material.isEmpty()) {
            if (!newest.contains(*kind)) {
                const auto list = PlanStore::purchases(*kind);
                if (!list)
                    return std::nullopt;
                QHash<QString, PlanStore::Choice> &names = newest[*kind];
                for (const PlanStore::Choice &c : *list)
                    if (!names.contains(c.name))
                        names.insert(c.name, c); // newest first
            }
            // A name with no purchase of that kind gets the id of a default-constructed Choice.
            base.materialId = newest[*kind].value(line.material).id;
        }
        // Days are the outer loop and plots the inner, so 3 dates and 2 plots give 6 tasks, date
        // by date.
        for (const QDate &day : Recurrence::dates(rule))
            for (const PlanStore::Choice &plot : plots) {
                Task task = base;
                task.date = day;
                task.plotId = plot.id;
                task.plotName = plot.name;
                tasks << task;
            }
    }
    return tasks;
}

namespace {

// Deletes the lines of a template name, with their history; inside the caller's transaction.
bool removeLines(const QString &name, const QString &user, const QString &window)
{
    // The rows are read before the delete so that their full values can go into history as the
    // state before.
    const auto rows = Module1::ExecuteSQL(SelectLines + QStringLiteral("where mbName=?"), {name});
    if (!rows)
        return false;
    QList<History::Entry> history;
    for (int r = 0; r < rows->RecordCount(); ++r) {
        History::Entry e;
        e.user = user;
        e.window = window;
        e.table = Schema::PlanTemplateTable;
        e.record = rows->text(r, 0);
        e.action = History::Action::Delete;
        e.before = rowMap(*rows, r);
        history << e;
    }
    // History is written only after the delete succeeded.
    if (!Module1::ExecuteCommand(QStringLiteral("delete from jhmb where mbName=?"), {name}))
        return false;
    return History::recordAll(history);
}

} // namespace

bool save(const Template &t, const QString &user, const QString &window)
{
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::PlanTemplateTable))
        return false;
    // Each failure returns before commit, so the removal, the new ids and the inserts are never
    // committed in part.
    if (!removeLines(t.name, user, window))
        return false;
    const auto ids = Batches::newIds(Schema::PlanTemplateTable, QStringLiteral("mbID"), int(t.lines.size()), Clock::now());
    if (!ids)
        return false;
    const QStringList columns = Schema::columnNames(Schema::PlanTemplateTable);
    QList<QVariantList> rows;
    QList<History::Entry> history;
    for (qsizetype i = 0; i < t.lines.size(); ++i) {
        const Line &l = t.lines[i];
        // Values follow the table's column order, which the history entry below relies on when it
        // pairs each value with Schema's column name. Name, crop, work name and material are cut
        // to 20, 10, 20 and 20 characters.
        const QVariantList values{ids->at(i),  t.name.left(20), t.crop.left(10), l.work,     l.workName.left(20),
                                  l.material.left(20), l.quantity, l.start, double(l.interval), l.end, l.memo};
        rows << values;
        History::Entry e;
        e.user = user;
        e.window = window;
        e.table = Schema::PlanTemplateTable;
        e.record = ids->at(i);
        e.action = History::Action::Add;
        for (qsizetype c = 0; c < columns.size(); ++c)
            e.after.insert(columns[c], values[c]);
        history << e;
    }
    // With &&, commit runs only after the insert and the history both succeeded.
    return Batches::insertRows(Schema::PlanTemplateTable, rows) && History::recordAll(history) && transaction.commit();
}

bool remove(const QString &name, const QString &user, const QString &window)
{
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::PlanTemplateTable))
        return false;
    // Deletion and history share this transaction; a name with no rows still commits, deleting
    // nothing.
    return removeLines(name, user, window) && transaction.commit();
}

} // namespace PlanTemplates
