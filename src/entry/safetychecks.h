#pragma once

#include "entry/entryform_description.h"

#include <QVariantList>

class QWidget;

namespace Entry {

// Asks the spray-safety questions a kind's description names about the row about to be stored: a banned
// pesticide, a harvest inside a safety interval, a spraying over the season's limit. True when the row may
// be stored (nothing to ask, or Yes to every question); false after a No or a failed look-up.
// replacedId: the record the row replaces (not counted as a spraying of its own), empty when adding.
// Where the checks keep a harvest's reason, a harvest inside a safety interval asks for the reason instead
// of Yes or No, and the row takes it (an empty or cancelled reason stores nothing).
// askBanned false: the banned pesticide question was answered already (the same pesticide on several plots).
bool confirmSafety(QWidget *parent, const SafetyChecks &checks, QVariantList &row, const QString &replacedId,
                   bool askBanned = true);

// The questions' texts, for the checks and their tests.
QString bannedQuestion(const QString &productName, int year);
QString harvestQuestion(const QString &plotName, const QDate &harvest, bool *failed);
// The sprayings that stand in the way of a harvest on that day, one line each; empty when none does.
QString unsafeSprayings(const QString &plotName, const QDate &harvest, bool *failed);
QString seasonQuestion(const QString &plotName, const QString &pesticide, const QDate &date, const QString &replacedId,
                       bool *failed);

} // namespace Entry
