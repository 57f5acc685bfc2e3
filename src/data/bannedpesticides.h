#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Pesticides that may not be used on fruit trees, from the lists published by the agriculture ministry.
// This one table is read by the reference window and by whatever warns about a pesticide bought or sprayed.
namespace BannedPesticides {

enum class Scope {
    Everywhere, // banned for every use
    FruitTrees, // banned on fruit trees (with vegetables, tea and other crops named in the scope text)
};

struct Entry {
    QString name;        // the common Chinese name of the active ingredient or group
    QStringList aliases; // other names it is sold or known under
    int year;            // banned from this year on
    Scope scope;
    QString uses;        // where the ban applies, as the announcement words it
    QString source;      // the announcement
};

// The whole list: first the pesticides banned everywhere, then those banned on fruit trees; each part in
// the order the bans came.
const QList<Entry> &all();

// The ban in force in the given year on a pesticide whose name or alias occurs in a product name
// ("40%氧乐果乳油" finds 氧乐果; a mixture finds any of its parts), a ban for every use before one on fruit
// trees. A name inside a longer one written there does not count: 乐果 is not found in 氧乐果. nullptr when
// there is none.
const Entry *find(const QString &productName, int year);

// The list as the reference page shows it: one table for each scope.
QString html();

} // namespace BannedPesticides
