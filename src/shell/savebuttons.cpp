#include "shell/savebuttons.h"

#include "shell/uiservices.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

SaveButtons makeSaveButtons(QDialog *dialog, const QString &saveCaption, std::function<bool()> save)
{
    auto *box = new QDialogButtonBox(dialog);
    QPushButton *saveButton = box->addButton(saveCaption, QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("CmdSave"));
    QPushButton *cancel = box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CmdCancel"));
    QObject::connect(saveButton, &QPushButton::clicked, dialog, [dialog, save = std::move(save)] {
        if (save()) {
            Ui::message(dialog, QStringLiteral("保存成功！"), Ui::Icon::Information);
            dialog->accept();
        }
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {box, saveButton, cancel};
}
