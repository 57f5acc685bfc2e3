/*
 * The dialog edits the single stored producer record: name, origin, contact and the usual basis of
 * the commitment. The constructor sizes each field to its column in the producer table and fills
 * the fields and boxes from Certificates::producer when one is stored. The save buttons call save,
 * which insists on the three texts and writes them through Certificates::saveProducer. Its result
 * is what the buttons act on.
 */
#include "harvest/frmsczxx.h"

#include "data/schema.h"
#include "harvest/certificates.h"
#include "shell/module1.h"
#include "shell/savebuttons.h"
#include "shell/session.h"
#include "shell/uiservices.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmSCZXX::frmSCZXX(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSCZXX"));
    setWindowTitle(QStringLiteral("生产者信息"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Each field takes no more than its column keeps.
    const auto line = [this](const char *name, const char *column, const QString &placeholder) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(Schema::columnWidth(
            Schema::ProducerTable, Schema::column(Schema::ProducerTable, QString::fromLatin1(column)).position));
        edit->setPlaceholderText(placeholder);
        Module1::installEnterToTab(edit);
        return edit;
    };
    txtName = line("txtName", "sczName", QStringLiteral("合作社、家庭农场或个人的名称"));
    txtOrigin = line("txtOrigin", "sczcd", QStringLiteral("省、市、县、乡镇、村"));
    txtContact = line("txtContact", "sczlx", QStringLiteral("电话号码"));
    txtOrigin->setMinimumWidth(360);

    auto *basisRow = new QHBoxLayout;
    // Box i stands for bases()[i]; the constructor and save rely on that order.
    for (int i = 0; i < Certificates::bases().size(); ++i) {
        auto *box = new QCheckBox(Certificates::bases()[i], this);
        box->setObjectName(QStringLiteral("chkBasis%1").arg(i + 1));
        chkBasis << box;
        basisRow->addWidget(box);
    }
    basisRow->addStretch();
    auto *basisLabel = new QLabel(QStringLiteral("常用承诺依据:"), this);
    basisLabel->setBuddy(chkBasis.first());

    auto *form = new QFormLayout;
    const auto add = [this, form](const QString &caption, QLineEdit *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    add(QStringLiteral("生产者名称(&N):"), txtName);
    add(QStringLiteral("产地(&D):"), txtOrigin);
    add(QStringLiteral("联系方式(&L):"), txtContact);
    form->addRow(basisLabel, basisRow);

    auto *hint = new QLabel(QStringLiteral("这些信息印在每一张承诺达标合格证上。产地请写到村。"), this);
    hint->setWordWrap(true);

    // save is handed to the buttons as their callback, and its boolean result is what they
    // receive.
    const SaveButtons saveButtons = makeSaveButtons(this, QStringLiteral("保存(&S)"), [this] { return save(); });
    QDialogButtonBox *buttons = saveButtons.box;
    CmdSave = saveButtons.save;
    CmdCancel = saveButtons.cancel;

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // With no stored producer, every field starts empty and no box is ticked.
    if (const auto stored = Certificates::producer()) {
        txtName->setText(stored->name);
        txtOrigin->setText(stored->origin);
        txtContact->setText(stored->contact);
        for (int i = 0; i < chkBasis.size(); ++i)
            chkBasis[i]->setChecked(stored->usualBasis.contains(Certificates::bases()[i]));
    }
}

bool frmSCZXX::save()
{
    // Whitespace alone counts as empty, but a field that passes is saved untrimmed. Only the first
    // empty field is reported and focused.
    for (QLineEdit *field : {txtName, txtOrigin, txtContact})
        if (field->text().trimmed().isEmpty()) {
            const QString caption = field == txtName ? QStringLiteral("生产者名称")
                                    : field == txtOrigin ? QStringLiteral("产地")
                                                         : QStringLiteral("联系方式");
            Ui::message(this, caption + QStringLiteral("不能为空！"), Ui::Icon::Exclamation);
            field->setFocus();
            return false;
        }
    Certificates::Producer producer{txtName->text(), txtOrigin->text(), txtContact->text(), {}};
    for (int i = 0; i < chkBasis.size(); ++i)
        if (chkBasis[i]->isChecked())
            producer.usualBasis << Certificates::bases()[i];
    // A failure has been told by the gateway, after the transaction ended.
    return Certificates::saveProducer(producer, session().CurrentUserID, objectName());
}
