#include "entry/safetychecks.h"

#include "data/bannedpesticides.h"
#include "data/dates.h"
#include "data/schema.h"
#include "data/spraysafety.h"
#include "entry/values.h"
#include "shell/uiservices.h"

#include <QMessageBox>

namespace Entry {
namespace {

const QString SaveAnyway = QStringLiteral("\n\n是否仍要保存？");

bool ask(QWidget *parent, const QString &question)
{
    return question.isEmpty()
        || Ui::message(parent, question, Ui::Icon::Exclamation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

QString bannedQuestion(const QString &productName, int year)
{
    const BannedPesticides::Entry *ban = BannedPesticides::find(productName, year);
    if (!ban)
        return {};
    return QStringLiteral("农药“%1”含有禁用农药“%2”：%3（自%4年起，%5）。\n\n禁用农药不得用于果树。")
               .arg(productName.trimmed(), ban->name, ban->uses)
               .arg(ban->year)
               .arg(ban->source)
        + SaveAnyway;
}

QString unsafeSprayings(const QString &plotName, const QDate &harvest, bool *failed)
{
    const auto unsafe = SpraySafety::unsafeForHarvest(plotName, harvest);
    *failed = !unsafe;
    if (!unsafe || unsafe->isEmpty())
        return {};
    QStringList lines;
    for (const SpraySafety::Spraying &s : *unsafe)
        lines << QStringLiteral("农药：%1，喷药日期：%2，安全采收日期：%3起")
                     .arg(s.pesticide, Dates::toText(s.date), Dates::toText(s.firstSafe));
    return QStringLiteral("园地“%1”在%2仍处于农药安全间隔期内，此时采收的果品可能有农药残留：\n\n%3")
        .arg(plotName.trimmed(), Dates::toText(harvest), lines.join(QLatin1Char('\n')));
}

QString harvestQuestion(const QString &plotName, const QDate &harvest, bool *failed)
{
    const QString sprayings = unsafeSprayings(plotName, harvest, failed);
    return sprayings.isEmpty() ? QString() : sprayings + SaveAnyway;
}

QString seasonQuestion(const QString &plotName, const QString &pesticide, const QDate &date, const QString &replacedId,
                       bool *failed)
{
    const SpraySafety::SeasonCheck check = SpraySafety::seasonLimit(plotName, pesticide, date, replacedId);
    *failed = !check.ok;
    if (!check.over)
        return {};
    return QStringLiteral("园地“%1”在%2年已是第%3次喷用“%4”，超过了每季最多%5次的设定。")
               .arg(plotName.trimmed())
               .arg(date.year())
               .arg(check.over->sprayings)
               .arg(pesticide.trimmed())
               .arg(check.over->allowed)
        + SaveAnyway;
}

bool confirmSafety(QWidget *parent, const SafetyChecks &checks, QVariantList &row, const QString &replacedId,
                   bool askBanned)
{
    const QDate date = Dates::parse(row.at(checks.date.position).toString());
    if (checks.bannedName) {
        const QString name = row.at(checks.bannedName->position).toString();
        if (askBanned && !ask(parent, bannedQuestion(name, (date.isValid() ? date : QDate::currentDate()).year())))
            return false;
        if (checks.sprayedPlot) {
            bool failed = false;
            const QString question = seasonQuestion(row.at(checks.sprayedPlot->position).toString(), name, date,
                                                    replacedId, &failed);
            if (failed || !ask(parent, question))
                return false;
        }
    }
    if (checks.harvestPlot && checks.harvestReason && date.isValid()) {
        bool failed = false;
        const QString sprayings = unsafeSprayings(row.at(checks.harvestPlot->position).toString(), date, &failed);
        if (failed)
            return false;
        QVariant &reason = row[checks.harvestReason->position];
        if (sprayings.isEmpty())
            return true; // a reason typed once stays with the lot: the user's words are never dropped
        const std::optional<QString> typed = Ui::services().askText(
            parent, sprayings + QStringLiteral("\n\n仍要保存，请填写原因（将记入批次和追溯单）："),
            reason.toString().trimmed());
        if (!typed)
            return false;
        if (typed->trimmed().isEmpty()) {
            Ui::message(parent, QStringLiteral("没有填写原因，记录没有保存。"), Ui::Icon::Exclamation);
            return false;
        }
        reason = leftWhole(typed->trimmed(), Schema::columnWidth(Schema::HarvestTable, checks.harvestReason->position));
        return true;
    }
    if (checks.harvestPlot && date.isValid()) {
        bool failed = false;
        const QString question = harvestQuestion(row.at(checks.harvestPlot->position).toString(), date, &failed);
        if (failed || !ask(parent, question))
            return false;
    }
    return true;
}

} // namespace Entry
