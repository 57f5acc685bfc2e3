#pragma once

#include <QString>
#include <functional>

// The open server database and the program's own backup file: a snapshot of the server written as a SQLite
// database file of this program (the same as a local backup, so it restores anywhere), and such a file
// loaded back into the server.
namespace ServerCopy {

// Called after each table has been read (table name): lets a caller show progress.
using Progress = std::function<void(const QString &table)>;

// Reads every table of the server in one read-only REPEATABLE READ transaction, so the file holds one
// consistent moment however the other computers write meanwhile, and writes it to target (replaced whole or
// not at all). Returns an empty text, or why not.
QString backupTo(const QString &target, const Progress &progress = {});

// What is done to the server after a backup, in the backup's transaction: an empty text, or why it failed.
using Change = std::function<QString()>;

// Writes the backup to target as backupTo does and then makes change, in one transaction that the other
// computers' saves wait for from the start: whatever change deletes or replaces is in the backup. A failure
// of either leaves the server as it was (a backup already written stays). The backup never replaces a file:
// when target is taken it becomes "target (2)" …, the path written given in written. Returns an empty text,
// or why not.
QString backupThen(const QString &target, const Change &change, QString *written = nullptr);

// Replaces the rows of every table on the server with those of the backup file, in one transaction (or in
// the one under way): a failure leaves the server as it was. The file must have been checked
// (Database::verify). A file of an older schema version fills the tables it has, column by column name; the
// others end up empty. Returns an empty text, or why not.
QString restoreFrom(const QString &backupFile);

} // namespace ServerCopy
