#include "data/kind.h"

QString kindCode(Kind kind)
{
    static const char *const codes[KindCount] = {"YD", "FL", "NY", "SF", "SY", "QT", "SR", "CS", "GR", "YG", "GZ", "JH"};
    return QString::fromLatin1(codes[indexOf(kind)]);
}

QString kindTable(Kind kind)
{
    return kindCode(kind).toLower() + QLatin1Char('b');
}
