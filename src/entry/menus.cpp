#include "entry/entryforms.h"
#include "entry/frmhsz.h"
#include "entry/frmnyaq.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"
#include "shell/session.h"
#include "shell/uiservices.h"

// The add entries of the record menu: each opens its kind's entry form modally in add mode.
void wireEntryMenus(frmMain &main)
{
    Entry::followModifyRequests();
    static const struct {
        const char *entry;
        Kind kind;
    } entries[] = {
        {"AddTXL", Kind::YD}, {"addfl", Kind::FL}, {"addny", Kind::NY}, {"addsf", Kind::SF},
        {"addsy", Kind::SY},  {"addqt", Kind::QT}, {"addsr", Kind::SR},
        {"addcs", Kind::CS}, {"addgr", Kind::GR}, {"addgz", Kind::GZ},
    };
    for (const auto &e : entries) {
        const Kind kind = e.kind;
        main.setCommand(QString::fromLatin1(e.entry), [kind, &main] {
            session().entryMode(kind) = 1;
            showEntryForm(kind, &main);
        });
    }
    // The recycle bin: every user, each seeing what they may put back.
    main.setCommand(QStringLiteral("hsz"), [&main] { openModal<frmHSZ>(main); });
    // The pesticide safety settings are master data: administrators only (the entry is greyed for others).
    main.setCommand(QStringLiteral("nyaq"), [&main] {
        if (!session().isAdministrator())
            return;
        frmnyaq settings(&main);
        Ui::services().execDialog(&settings);
    });
}
