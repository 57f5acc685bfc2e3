#include "help/frmabout.h"
#include "help/referencewindow.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"
#include "shell/uiservices.h"

void wireHelpMenus(frmMain &main)
{
    // Each opening builds the window afresh and runs it modally over the main window.
    main.setCommand(QStringLiteral("About"), [&main] {
        frmAbout about(&main);
        Ui::services().execDialog(&about);
    });
    const struct {
        const char *menu;
        const ReferenceBook &book;
    } books[] = {{"nypz", ReferenceBooks::pesticidePreparation()}, {"nyflzx", ReferenceBooks::fertilizerPesticideBasics()}};
    for (const auto &entry : books) {
        main.setCommand(QString::fromLatin1(entry.menu), [&main, &book = entry.book] {
            ReferenceWindow window(book, &main);
            Ui::services().execDialog(&window);
        });
    }
}
