#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How a database of an older schema version is brought to the current one: for each version the
// statements that lead to it from the version before, run in order in one transaction at start.
namespace Migrations {

struct Step {
    int version;           // the version the step leads to
    QString summary;       // what it does, as the user is told
    QStringList statements;
};

const QList<Step> &steps();

// The steps that lead from a version to the current one, in order.
QList<Step> stepsFrom(int version);

} // namespace Migrations
