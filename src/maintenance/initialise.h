#pragma once

#include "maintenance/backup.h"

#include <QStringList>

// Emptying chosen record tables of the database in use, without any window.
namespace DataInitialisation {

// Deletes every row of the named record tables (names of MaintenanceTables::recordTables(); the accounts
// are never touched), all of them or none, in one transaction. First the database is backed up beside
// itself (Backup::BeforeInitialiseLabel); when that fails nothing is deleted. With no table named nothing
// is backed up or deleted. The outcome's path is the backup made.
// The same transaction writes one history entry (Initialise: the account, window, the tables emptied and
// the automatic backup's name).
Backup::Outcome emptyTables(const QStringList &tables, const QString &window = {});

} // namespace DataInitialisation
