#include "reports/statisticsforms.h"
#include "shell/menuwiring.h"
#include "stats/statsform.h"

// The statistics forms have no menu entries of their own: the report catalogue opens them by name.
void wireStatsMenus(frmMain &)
{
    StatisticsForms::registerOpener([](const QString &formName, QWidget *parent) {
        StatsForm::openModal(formName, parent);
    });
}
