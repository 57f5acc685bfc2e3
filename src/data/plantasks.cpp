#include "data/plantasks.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "data/schema.h"

#include <algorithm>
#include <tuple>

namespace PlanTasks {

QStringList works()
{
    return {Fertilizing, Spraying, OtherWork};
}

std::optional<Kind> recordKind(const QString &work)
{
    if (work == Fertilizing)
        return Kind::SF;
    if (work == Spraying)
        return Kind::SY;
    if (work == OtherWork)
        return Kind::QT;
    return std::nullopt;
}

std::optional<Kind> materialKind(const QString &work)
{
    if (const std::optional<Kind> kind = recordKind(work))
        return Kinds::materialKind(*kind);
    return std::nullopt;
}

QString caption(Shown shown)
{
    switch (shown) {
    case Shown::Planned: return QStringLiteral("计划");
    case Shown::DueToday: return QStringLiteral("今日");
    case Shown::Overdue: return QStringLiteral("逾期");
    case Shown::Done: return QStringLiteral("已完成");
    case Shown::Skipped: return QStringLiteral("已跳过");
    }
    return {};
}

Shown Task::shown(const QDate &today) const
{
    if (state == Done)
        return Shown::Done;
    if (state == Skipped)
        return Shown::Skipped;
    if (date == today)
        return Shown::DueToday;
    if (date.isValid() && date < today)
        return Shown::Overdue;
    return Shown::Planned;
}

QString Task::title() const
{
    QStringList words{work};
    if (!name.trimmed().isEmpty())
        words << name.trimmed();
    if (!materialName.trimmed().isEmpty())
        words << materialName.trimmed();
    if (quantity > 0)
        words << QString::number(quantity, 'g', 10);
    return words.join(QLatin1Char(' '));
}

Task fromRow(const QVariantList &row)
{
    Task t;
    const auto text = [&row](int i) { return i < row.size() ? row.at(i).toString() : QString(); };
    t.id = text(0);
    t.plotId = text(1);
    t.plotName = text(2);
    t.work = text(3);
    t.name = text(4);
    t.date = Dates::parse(text(5));
    t.materialId = text(6);
    t.materialName = text(7);
    t.quantity = row.size() > 8 ? row.at(8).toDouble() : 0;
    t.state = text(9);
    t.reason = text(10);
    t.recordId = text(11);
    t.series = text(12);
    t.rule = text(13);
    t.memo = text(14);
    return t;
}

QVariantList toRow(const Task &t)
{
    return {t.id,           t.plotId,   t.plotName, t.work,     t.name,   Dates::toText(t.date), t.materialId,
            t.materialName, t.quantity, t.state,    t.reason,   t.recordId, t.series, t.rule,              t.memo};
}

namespace {

std::optional<QList<Task>> read(const QString &condition, const QVariantList &values)
{
    const auto found = Module1::ExecuteSQL(QStringLiteral("select * from jhb where ") + condition
                                               + QStringLiteral(" order by jhdate, jhydName, jhID"),
                                           values);
    if (!found)
        return std::nullopt;
    QList<Task> tasks;
    tasks.reserve(found->RecordCount());
    for (int r = 0; r < found->RecordCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < found->columnCount(); ++c)
            row << found->value(r, c);
        tasks << fromRow(row);
    }
    return tasks;
}

} // namespace

std::optional<QList<Task>> byIds(const QStringList &ids)
{
    QList<Task> all;
    for (const QString &id : ids) {
        const auto one = read(QStringLiteral("jhID=?"), {id});
        if (!one)
            return std::nullopt;
        all << *one;
    }
    std::stable_sort(all.begin(), all.end(), [](const Task &a, const Task &b) {
        return std::tie(a.date, a.plotName, a.id) < std::tie(b.date, b.plotName, b.id);
    });
    return all;
}

std::optional<QList<Task>> between(const QDate &from, const QDate &to)
{
    return read(QStringLiteral("jhdate>=? and jhdate<=?"), {Dates::toText(from), Dates::toText(to)});
}

std::optional<QList<Task>> openUpTo(const QDate &last)
{
    return read(QStringLiteral("jhzt=? and jhdate<=?"), {Planned, Dates::toText(last)});
}

} // namespace PlanTasks
