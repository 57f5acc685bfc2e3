#include "harvest/harvestwindows.h"

#include "harvest/certificates.h"
#include "harvest/frmhgzjl.h"
#include "harvest/frmkjhgz.h"
#include "harvest/frmsczxx.h"
#include "shell/session.h"
#include "shell/uiservices.h"

// The certificate windows as the menus and the harvest forms' buttons open them.
namespace Harvest {

void openProducerInfo(QWidget *parent)
{
    frmSCZXX window(parent);
    Ui::services().execDialog(&window);
}

void issueCertificate(QWidget *parent, const QStringList &lotIds)
{
    // A certificate names its producer: without one nothing can be issued.
    std::optional<Certificates::Producer> producer = Certificates::producer();
    if (!producer)
        return;
    if (const QString missing = producer->missing(); !missing.isEmpty()) {
        const QString text = QStringLiteral("还没有填写生产者信息（%1），不能开具合格证。").arg(missing);
        if (!session().isAdministrator()) {
            Ui::message(parent, text + QStringLiteral("\n\n请系统管理员在“基本信息管理 → 生产者信息”中填写。"),
                        Ui::Icon::Exclamation);
            return;
        }
        if (Ui::message(parent, text + QStringLiteral("\n\n是否现在填写生产者信息？"), Ui::Icon::Question,
                        QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            return;
        openProducerInfo(parent);
        producer = Certificates::producer();
        if (!producer || !producer->missing().isEmpty())
            return;
    }
    // Lots handed over from a form: one truckload, one day and one variety, or nothing opens.
    if (!lotIds.isEmpty()) {
        const auto lots = Certificates::lots(lotIds);
        if (!lots)
            return;
        if (lots->isEmpty()) {
            Ui::message(parent, QStringLiteral("所选的批次已不存在。"), Ui::Icon::Exclamation);
            return;
        }
        if (const QString mix = Certificates::mixRefusal(*lots); !mix.isEmpty()) {
            Ui::message(parent, mix, Ui::Icon::Exclamation);
            return;
        }
    }
    frmKJHGZ window(lotIds, parent);
    Ui::services().execDialog(&window);
}

void openRegister(QWidget *parent)
{
    frmHGZJL window(parent);
    Ui::services().execDialog(&window);
}

} // namespace Harvest
