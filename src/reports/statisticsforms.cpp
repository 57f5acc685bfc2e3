#include "reports/statisticsforms.h"

namespace StatisticsForms {
namespace {
Opener &registered()
{
    static Opener opener;
    return opener;
}
} // namespace

void registerOpener(Opener opener)
{
    registered() = std::move(opener);
}

bool open(const QString &formName, QWidget *parent)
{
    if (!registered())
        return false;
    registered()(formName, parent);
    return true;
}

} // namespace StatisticsForms
