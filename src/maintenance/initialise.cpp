#include "maintenance/initialise.h"

#include "data/database.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/schema.h"
#include "shell/session.h"

#include <QFileInfo>
#include "maintenance/tables.h"

namespace DataInitialisation {

Backup::Outcome emptyTables(const QStringList &tables, const QString &window)
{
    Backup::Outcome outcome;
    QStringList chosen;
    for (const MaintenanceTables::Table &table : MaintenanceTables::offered())
        if (tables.contains(table.name, Qt::CaseInsensitive))
            chosen << table.name;
    // The register of certificates goes with the weight each took from each lot.
    if (chosen.contains(Schema::CertificateTable))
        chosen << Schema::CertificateLotsTable;
    if (chosen.isEmpty())
        return outcome;
    if (!Database::isOpen()) {
        outcome.error = QStringLiteral("数据库没有打开，没有删除任何数据。");
        return outcome;
    }

    const QString notDone = QStringLiteral("数据初始化没有完成，没有删除任何数据。");
    return Backup::safetyBackupThen(Database::path(), Backup::BeforeInitialiseLabel,
                                    QStringLiteral("初始化前无法备份数据，没有删除任何数据。"), [&](const QString &backupPath) {
                                        // The failure goes into the one message told after the rollback.
                                        HeldFailures held;
                                        const bool done = [&] {
                                            Transaction transaction;
                                            if (!transaction.isActive())
                                                return false;
                                            // The names come from the fixed list above, never from the user.
                                            for (const QString &table : chosen)
                                                if (!Module1::ExecuteCommand(QStringLiteral("delete from ") + table))
                                                    return false;
                                            // One entry says what was emptied; the rows are not copied.
                                            QStringList captions;
                                            for (const QString &table : chosen)
                                                captions << MaintenanceTables::caption(table);
                                            History::Entry entry;
                                            entry.user = session().CurrentUserID;
                                            entry.window = window;
                                            entry.action = History::Action::Initialise;
                                            entry.note = QStringLiteral("清空了%1；初始化前的数据已备份为“%2”")
                                                             .arg(captions.join(QStringLiteral("、")),
                                                                  QFileInfo(backupPath).fileName());
                                            if (!History::record(entry))
                                                return false;
                                            return transaction.commit();
                                        }();
                                        if (done)
                                            return QString();
                                        return held.first().isEmpty() ? notDone
                                                                      : notDone + QStringLiteral("（%1）").arg(held.first());
                                    });
}

} // namespace DataInitialisation
