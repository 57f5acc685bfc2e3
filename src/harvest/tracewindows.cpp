#include "harvest/frmclfx.h"
#include "harvest/frmtrace.h"
#include "harvest/frmtracesearch.h"
#include "harvest/harvestwindows.h"
#include "shell/session.h"
#include "shell/uiservices.h"

// The trace sheet, the trace search and the yield analysis, as the menus and the harvest form open them.
namespace Harvest {

void showTrace(QWidget *parent, const QString &lotId)
{
    const std::optional<Trace::Sheet> sheet = Trace::sheetOf(lotId);
    if (!sheet)
        return;
    if (sheet->sections.isEmpty()) {
        Ui::message(parent, QStringLiteral("这个批次已不存在，可能已被删除。"), Ui::Icon::Exclamation);
        return;
    }
    frmTrace window(*sheet, parent);
    Ui::services().execDialog(&window);
}

// Both are for administrators, like the lists of records they read (the main window greys them for others).
void openTraceSearch(QWidget *parent)
{
    if (!session().isAdministrator())
        return;
    frmTraceSearch search(parent);
    Ui::services().execDialog(&search);
}

void openYield(QWidget *)
{
    if (session().isAdministrator())
        frmCLFX::showWindow();
}

} // namespace Harvest
