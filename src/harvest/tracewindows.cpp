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

// Every user may look a certificate or lot up: whoever issues certificates answers for them.
void openTraceSearch(QWidget *parent, const QString &typed)
{
    frmTraceSearch search(parent);
    if (!typed.isEmpty())
        search.search(typed);
    Ui::services().execDialog(&search);
}

// For administrators, like the lists of records it reads (the main window greys it for others).
void openYield(QWidget *)
{
    if (session().isAdministrator())
        frmCLFX::showWindow();
}

} // namespace Harvest
