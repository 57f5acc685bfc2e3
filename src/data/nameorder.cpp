#include "data/nameorder.h"

#include <QCollator>
#include <QLocale>

namespace NameOrder {

int compare(const QString &a, const QString &b)
{
    // A collator is not to be shared between threads; each thread keeps its own.
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true); // "2号园" before "10号园"
        return c;
    }();
    const int byPinyin = collator.compare(a, b);
    if (byPinyin != 0)
        return byPinyin;
    return QString::compare(a, b, Qt::CaseInsensitive);
}

} // namespace NameOrder
