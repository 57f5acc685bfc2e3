#include "analysis/frmnzkc.h"
#include "analysis/frmydsz.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"

// The analysis windows open without modality, beside the main window, like the browse forms.
void wireAnalysisMenus(frmMain &main)
{
    main.setCommand(QStringLiteral("ydsz"), [] { frmYDSZ::showWindow(); });
    main.setCommand(QStringLiteral("nzkc"), [] { frmNZKC::showWindow(); });
}
