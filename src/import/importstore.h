#pragma once

#include "data/kind.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace Import {
class ImportRows;
}

// Writing an import and taking it out again. An import is one transaction after an automatic backup: the
// ready rows and the plots, purchases or workers they need made, a row for the import and one for each record
// it wrote, and one history entry. Undoing it takes out exactly the records it wrote, and the masters it made
// that no other record names, again after a backup and with one history entry.
namespace ImportStore {

// The words between the date and the database's name in the automatic backups' names.
inline const QString BeforeImportLabel = QStringLiteral("导入前备份卡");
inline const QString BeforeUndoLabel = QStringLiteral("撤销导入前备份卡");

// An import's states.
inline const QString Imported = QStringLiteral("导入");
inline const QString Undone = QStringLiteral("已撤销");
// An import's backup that no import of the log names: the import failed, or the program ended while it ran,
// and nothing went in (told by the list of imports, which finds such backups by their names).
inline const QString Interrupted = QStringLiteral("未完成");

struct Outcome {
    QString error;          // why nothing was written, for the user; empty when it went through
    bool cancelled = false; // stopped by the user: nothing written, no backup left
    QString importId;
    int records = 0;        // written (an import) or taken out (an undo)
    int masters = 0;        // made (an import) or taken out (an undo)
    int mastersKept = 0;    // an undo: made by the import, named by other records since, kept
    QStringList kept;       // an undo: the imported records left in place and why ("3条导入后修改过")
    QString backup;         // the automatic backup made before
    bool ok() const { return error.isEmpty() && !cancelled; }
};

// Called as the rows are written: how many of how many; false cancels.
using Progress = std::function<bool(int done, int total)>;

// Writes the ready rows of a preview. fileName: the file's name as the history and the list of imports show it.
// Each row is judged again inside the transaction against what is stored then: a row another computer saved
// meanwhile fails the whole import, naming the row.
Outcome run(Import::ImportRows &rows, const QString &fileName, const QString &window, const Progress &progress = {});

struct Record {
    QString id;
    QDateTime time;
    QString user;
    QString file;
    Kind kind = Kind::YD;
    int records = 0;
    int masters = 0;
    QString state; // Imported, Undone or Interrupted
    QString backup;
    QString note;  // what an undo left in place; what an unfinished import's backup is
};
// Every import, newest first, and after them the automatic backups of imports that did not go through (in
// the folder beside a database file, named by no import); nothing when the read failed (the gateway has told
// why).
std::optional<QList<Record>> imports();

// Takes an import out again: the records it wrote that nobody has built on since. A record changed since the
// import, or named by another record since (a worker with labour, a lot on a certificate), stays, and the
// outcome says so; a planned task the record did is planned again, as when the record's form deletes it.
Outcome undo(const QString &importId, const QString &window);

} // namespace ImportStore
