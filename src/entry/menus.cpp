#include "entry/entryforms.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"
#include "shell/session.h"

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
    };
    for (const auto &e : entries) {
        const Kind kind = e.kind;
        main.setCommand(QString::fromLatin1(e.entry), [kind, &main] {
            session().entryMode(kind) = 1;
            showEntryForm(kind, &main);
        });
    }
}
