#include "data/migrations.h"

#include "data/schema.h"

namespace Migrations {

const QList<Step> &steps()
{
    static const QList<Step> all{
        {2, QStringLiteral("新增“农药安全设置”表（安全间隔期、每季最多喷药次数）"),
         Schema::createStatements(Schema::table(Schema::SafetyTable))},
    };
    return all;
}

QList<Step> stepsFrom(int version)
{
    QList<Step> result;
    for (const Step &step : steps())
        if (step.version > version)
            result.append(step);
    return result;
}

} // namespace Migrations
