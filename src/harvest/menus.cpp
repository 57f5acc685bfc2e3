#include "browse/browseform.h"
#include "entry/entryform.h"
#include "harvest/harvestwindows.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"
#include "shell/session.h"

// The harvest entries of the menus, the certificate and trace buttons of the harvest form and the
// certificate button of the harvest browse form.
void wireHarvestMenus(frmMain &main)
{
    main.setCommand(QStringLiteral("sczxx"), [&main] {
        if (session().isAdministrator())
            Harvest::openProducerInfo(&main);
    });
    main.setCommand(QStringLiteral("kjhgz"), [&main] { Harvest::issueCertificate(&main); });
    // Whoever issues certificates may look them up; what changes them stays the administrators'.
    main.setCommand(QStringLiteral("hgzjl"), [&main] { Harvest::openRegister(&main); });
    main.setCommand(QStringLiteral("zscx"), [&main] { Harvest::openTraceSearch(&main); });
    main.setCommand(QStringLiteral("clfx"), [&main] { Harvest::openYield(&main); });
    Harvest::addHarvestFormButtons();
}

void Harvest::addHarvestFormButtons()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    Entry::addFormAction(Kind::CS, {QStringLiteral("CmdCertificate"), QStringLiteral("开具合格证(&Z)"),
                                    [](QWidget *form, const QString &id) { Harvest::issueCertificate(form, {id}); }});
    Entry::addFormAction(Kind::CS, {QStringLiteral("CmdTrace"), QStringLiteral("追溯(&T)"),
                                    [](QWidget *form, const QString &id) { Harvest::showTrace(form, id); }});
    // The browse form's certificate button takes the lots selected there.
    Browse::addFormAction(Kind::CS, {QStringLiteral("CmdCertificate"), QStringLiteral("开具合格证(&Z)"),
                                     [](QWidget *form, const QStringList &ids) { Harvest::issueCertificate(form, ids); }});
}
