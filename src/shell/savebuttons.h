#pragma once

#include <QString>
#include <functional>

class QDialog;
class QDialogButtonBox;
class QPushButton;

// The buttons of a settings dialog: save (CmdSave), which says "保存成功！" and closes the dialog when save
// returns true, and cancel (CmdCancel). The dialog lays the box out where it wants it.
struct SaveButtons {
    QDialogButtonBox *box;
    QPushButton *save;
    QPushButton *cancel;
};
SaveButtons makeSaveButtons(QDialog *dialog, const QString &saveCaption, std::function<bool()> save);
