#pragma once

#include <QList>
#include <QString>
#include <algorithm>

// Names of plots, workers and materials in the order a Chinese reader looks them up: by their pinyin
// (the zh_CN collation, ICU's pinyin order): 白 (bai), 李 (li), 张 (zhang), where code points put 张
// before 李. Lists held in memory (choosers, plot and worker lists) sort with it; lists paged in SQL keep the
// engine's order.
namespace NameOrder {

// Negative, 0 or positive as a comes before, with or after b. Names equal by pinyin but different in
// their characters fall back to code points, so that a sort never mixes two different names.
int compare(const QString &a, const QString &b);
inline bool before(const QString &a, const QString &b) { return compare(a, b) < 0; }

// Sorts the items by the name nameOf gives; items of one name keep the order they came in (the SQL's
// order by their other columns).
template <typename T, typename NameOf>
void sort(QList<T> &items, NameOf nameOf)
{
    std::stable_sort(items.begin(), items.end(),
                     [&nameOf](const T &a, const T &b) { return compare(nameOf(a), nameOf(b)) < 0; });
}

inline void sort(QStringList &names)
{
    sort(names, [](const QString &name) { return name; });
}

} // namespace NameOrder
