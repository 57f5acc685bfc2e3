/*
 * Writes an import and takes it out again, and lists past imports. run refuses early when the
 * preview has nothing importable. Otherwise, under a larger SQLite cache and after an automatic
 * backup, it opens one transaction that locks the target and new-master tables and checks each
 * ready row again. In that transaction it makes each needed master once, writes records and their
 * drmx rows in chunks, then adds a drjl row and a history entry. undo works the same way: a
 * backup, then one transaction that deletes the listed records and the masters the import made,
 * but only those no history entry or other record names. It then marks the drjl row Undone; only a
 * successful run or undo notifies the record lists.
 */
#include "import/importstore.h"

#include "data/batches.h"
#include "data/database.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/lots.h"
#include "data/dates.h"
#include "data/recordnotices.h"
#include "data/schema.h"
#include "data/tasklinks.h"
#include "entry/entryform_description.h"
#include "import/importrows.h"
#include "maintenance/backup.h"
#include "shell/clock.h"
#include "shell/session.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QSet>

namespace ImportStore {
namespace {

// The number of pending records that triggers a flush and a progress call; with 2500 ready rows,
// flushes and progress calls happen after rows 1000, 2000 and 2500.
constexpr int RowsPerChunk = 1000;

// The same format imports() parses back; being fixed-width and zero-padded, it also sorts as text
// in time order for "order by drTime desc".
QString sqlTimeNow()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The columns that name a record of the master kind: every chooser of its kind, and the material a task plans.
QList<std::pair<QString, QString>> referencesTo(Kind master)
{
    // Pairs are (table key, column name). A chooser counts only when its source is the master
    // kind, and its column is the one whose widget is the chooser's array name plus "_0".
    QList<std::pair<QString, QString>> list;
    for (Kind k : AllKinds) {
        const Entry::EntryDescription &d = Entry::description(k);
        for (const auto *chooser : {&d.plot, &d.material}) {
            // A form with no plot or material chooser, or one choosing another kind, adds nothing.
            if (!chooser->has_value() || (*chooser)->source != master)
                continue;
            for (const Entry::ColumnSource &s : d.columns)
                if (s.widget == (*chooser)->arrayName + QStringLiteral("_0"))
                    list.append({Kinds::info(k).table, s.column.name});
        }
    }
    // The plan table's jhnzid column holds records of the FL and NY kinds only.
    if (master == Kind::FL || master == Kind::NY)
        list.append({Schema::PlanTable, Schema::column(Schema::PlanTable, QStringLiteral("jhnzid")).name});
    // What the record's own form keeps it for (a worker's labour, payments and settled periods).
    if (const auto &kept = Entry::description(master).keptWhenReferenced)
        for (const auto &reference : kept->references)
            if (!list.contains(reference))
                list.append(reference);
    // A kind with lot rules is also named through the hccsid column of the certificate lots table.
    if (Entry::description(master).lot)
        list.append({Schema::CertificateLotsTable, Schema::column(Schema::CertificateLotsTable, QStringLiteral("hccsid")).name});
    return list;
}

// The records of a kind whose ID the condition's column lists, by name; the schema's own names only.
QString namedBy(const QString &idColumn, const QList<std::pair<QString, QString>> &references)
{
    // Yields "id in (select col from T where col is not null) or …", one part per pair, or an
    // empty string for no pairs; callers check for that. The "is not null" matters under "not (…)"
    // in undo: a NULL in the subquery would turn "not in" into NULL and keep every row.
    QStringList parts;
    for (const auto &[table, column] : references)
        parts << idColumn + QStringLiteral(" in (select ") + column + QStringLiteral(" from ") + Schema::table(table).name
                     + QStringLiteral(" where ") + column + QStringLiteral(" is not null)");
    return parts.join(QStringLiteral(" or "));
}

// A lot of a harvest import gets its code as one typed in the form would: plot, day and the next number.
bool giveLotCodes(Kind kind, QVariantList &row)
{
    // True when the kind has no lots or the row already has a code. Otherwise it asks
    // Lots::nextCode, which reads stored lots, so earlier rows of the same import must already be
    // written; false, when no code can be made, fails the import.
    const Entry::EntryDescription &d = Entry::description(kind);
    if (!d.lot)
        return true;
    const Entry::LotRules &lot = *d.lot;
    if (!row.at(lot.code.position).toString().trimmed().isEmpty())
        return true;
    const std::optional<QString> code = Lots::nextCode(row.at(lot.plotName.position).toString().trimmed(),
                                                       Dates::parse(row.at(lot.date.position).toString()));
    if (!code)
        return false;
    row[lot.code.position] = *code;
    return true;
}

// A row of drmx: its key (the import, the table and the record), then each of them.
QVariantList listedRow(const QString &importId, const QString &table, const QString &record)
{
    // The '/'-joined key is unique for a record within one import and table: import "X", table
    // "T", record "7" gives "X/T/7".
    return {importId + QLatin1Char('/') + table + QLatin1Char('/') + record, importId, table, record};
}

// A hundred thousand rows and their indexes outgrow SQLite's page cache (2 MB) many times over within one
// transaction: the pages spilled to the log and read back again cost more than writing the rows. An import
// or its undo has a cache of up to 64 MB while it runs, given back after. A server keeps its own cache.
class LargerCache {
public:
    LargerCache()
        : m_set(Database::engine() == Database::Engine::SQLite
                && Module1::ExecuteCommand(QStringLiteral("PRAGMA cache_size=-65536")))
    {
    }
    ~LargerCache()
    {
        if (m_set)
            Module1::ExecuteCommand(QStringLiteral("PRAGMA cache_size=-2000"));
    }
    // Not copyable, so the reset runs exactly once.
    LargerCache(const LargerCache &) = delete;
    LargerCache &operator=(const LargerCache &) = delete;

private:
    bool m_set;
};

// For the imported kind and each master kind touched, list views are told both that records were
// stored and that their contents were replaced.
void tellLists(Kind kind, const QSet<Kind> &masters)
{
    QList<Kind> kinds{kind};
    for (Kind m : masters)
        kinds << m;
    for (Kind k : kinds) {
        emit RecordNotices::instance().recordsStored(k);
        emit RecordNotices::instance().recordsChanged(k, RecordNotices::Change::Replaced, nullptr);
    }
}

} // namespace

Outcome run(Import::ImportRows &rows, const QString &fileName, const QString &window, const Progress &progress)
{
    Outcome outcome;
    // Refused before any backup is made: the message gives the number of Problem rows, or says
    // nothing is importable.
    if (!rows.canImport()) {
        outcome.error = rows.count(Import::ImportRows::State::Problem) > 0
                            ? QStringLiteral("还有%1行有问题，请修改或跳过后再导入。").arg(rows.count(Import::ImportRows::State::Problem))
                            : QStringLiteral("没有可以导入的行。");
        return outcome;
    }
    const Kind kind = rows.kind();
    const Kinds::KindInfo &info = Kinds::info(kind);
    // Indexes of the ready rows; ids below is filled in the same order, so ids->at(i) belongs to
    // ready.at(i).
    const QList<int> ready = rows.readyRows();
    const QString notDone = QStringLiteral("没有导入任何记录。");
    QSet<Kind> masterKinds;
    QString failure; // a row that no longer passes, or the stop
    // Held from before the backup until run returns, so the backup and the transaction both run
    // with the larger cache.
    const LargerCache cache;
    // The lambda runs after the backup is made; it returns an empty string on success, otherwise
    // the text run later reads back as backup.error.
    const Backup::Outcome backup = Backup::safetyBackupThen(
        Database::path(), BeforeImportLabel, QStringLiteral("导入前无法备份数据，没有导入任何记录。"),
        [&](const QString &backupPath) -> QString {
            outcome.backup = backupPath;
            HeldFailures held;
            // An immediately invoked lambda: each "return false" leaves before commit, so the
            // transaction is never committed on failure.
            const bool done = [&] {
                Transaction transaction;
                // The target table and every new master's table are locked before
                // reloadStoredKeys, so the recheck sees what is stored under the lock.
                if (!transaction.isActive() || !Module1::lockForWriting(info.table))
                    return false;
                Import::RecordCheck &check = rows.check();
                for (const Import::NewMaster &m : check.newMasters())
                    if (!Module1::lockForWriting(Kinds::info(m.kind).table))
                        return false;
                if (!check.reloadStoredKeys())
                    return false;
                const QDateTime now = Clock::now();
                const std::optional<QStringList> importIds = Batches::newIds(Schema::ImportTable, QStringLiteral("drID"), 1, now);
                // One ID per ready row, taken before any row is written; failing to get either set
                // ends the import.
                std::optional<QStringList> ids = Batches::newIds(info.table, info.idColumn, int(ready.size()), now);
                if (!importIds || !ids)
                    return false;
                // In the file's order the IDs rise, so rows of one day list as the file had them.
                std::sort(ids->begin(), ids->end());
                outcome.importId = importIds->first();

                QHash<int, QString> masterIds; // index into newMasters → the ID it was made with
                QSet<QString> keys;            // the rows written so far: the file may not repeat one
                QSet<QString> codes;           // nor a lot's code
                QList<QVariantList> records;
                QList<QVariantList> listed;
                // Records are inserted before their drmx rows, and the buffers are cleared only
                // after both inserts succeed.
                const auto flush = [&] {
                    if (!records.isEmpty() && !Batches::insertRows(info.table, records))
                        return false;
                    if (!listed.isEmpty() && !Batches::insertRows(Schema::ImportRowsTable, listed))
                        return false;
                    records.clear();
                    listed.clear();
                    return true;
                };
                for (int i = 0; i < ready.size(); ++i) {
                    const int row = ready.at(i);
                    // Each row is checked again against the keys stored now; the keys and codes
                    // sets add this file's earlier rows, which the stored keys do not yet hold. A
                    // problem field of -1 marks the row as a whole.
                    Import::Checked checked = check.check(rows.texts(row));
                    if (checked.ok() && keys.contains(checked.key))
                        checked.problems << Import::Problem{-1, QStringLiteral("与文件中前面的一行内容相同")};
                    if (checked.ok() && !checked.code.isEmpty() && codes.contains(checked.code))
                        checked.problems << Import::Problem{-1, QStringLiteral("批次编号与文件中前面的一行相同")};
                    // One failing row aborts the whole import. The message is built from the row's
                    // number, its first reason with trailing 。 or ！ removed so the fixed sentence
                    // follows cleanly, and notDone appended below.
                    if (!checked.ok()) {
                        QString reason = checked.problems.first().reason;
                        while (reason.endsWith(u'。') || reason.endsWith(u'！'))
                            reason.chop(1);
                        failure = QStringLiteral("第%1行：%2。可能是其他电脑刚刚保存了相同的记录，")
                                      .arg(rows.rowNumber(row))
                                      .arg(reason);
                        return false;
                    }
                    keys.insert(checked.key);
                    if (!checked.code.isEmpty())
                        codes.insert(checked.code);
                    // Two master slots per row, -1 meaning none. A master shared by many rows is
                    // inserted on the first row that needs it; later rows reuse its ID from
                    // masterIds.
                    for (int c = 0; c < 2; ++c) {
                        const int m = checked.newMaster[c];
                        if (m < 0)
                            continue;
                        if (!masterIds.contains(m)) {
                            const Import::NewMaster &master = check.newMasters().at(m);
                            const Kinds::KindInfo &mi = Kinds::info(master.kind);
                            const auto id = Batches::newIds(mi.table, mi.idColumn, 1, now);
                            if (!id)
                                return false;
                            QVariantList values = master.values;
                            // Position 0 of a values list receives the ID, here for the master and
                            // at the line marked 223 for the row's own record.
                            values[0] = id->first();
                            // Inserted at once rather than buffered, and listed in drmx so undo
                            // can find it.
                            if (!Batches::insertRows(mi.table, {values}))
                                return false;
                            listed.append(listedRow(outcome.importId, mi.table, id->first()));
                            masterIds.insert(m, id->first());
                            masterKinds.insert(master.kind);
                        }
                        // The row's column for slot c takes the master's new ID.
                        checked.values[check.idPosition(c)] = masterIds.value(m);
                    }
                    checked.values[0] = ids->at(i);
                    // Flushing before every lot row keeps at most one record pending, so the chunk
                    // test below fires only on the last row and progress is reported once.
                    if (Entry::description(kind).lot) {
                        // A lot's code depends on the lots written before it.
                        if (!flush() || !giveLotCodes(kind, checked.values))
                            return false;
                    }
                    records.append(checked.values);
                    listed.append(listedRow(outcome.importId, info.table, ids->at(i)));
                    // The last row always flushes, so no record is left in the buffers.
                    if (records.size() >= RowsPerChunk || i + 1 == ready.size()) {
                        if (!flush())
                            return false;
                        // A false from progress cancels; nothing is committed.
                        if (progress && !progress(i + 1, int(ready.size()))) {
                            outcome.cancelled = true;
                            return false;
                        }
                    }
                }
                // Every ready row was written, since any failing row returns before this; masters
                // counts the distinct masters made.
                outcome.records = int(ready.size());
                outcome.masters = int(masterIds.size());
                const QString user = session().CurrentUserID;
                const QString file = QFileInfo(fileName).fileName();
                // The file name without its folder and the backup's file name are each cut to 255
                // characters; drmemo starts empty and undo fills it.
                if (!Module1::ExecuteCommand(
                        QStringLiteral("insert into drjl (drID, drTime, drUser, drFile, drKind, drts, drxj, drzt, drBackup, "
                                       "drmemo) values (?,?,?,?,?,?,?,?,?,?)"),
                        {outcome.importId, sqlTimeNow(), user, file.left(255), info.code, outcome.records,
                         outcome.masters, Imported, QFileInfo(backupPath).fileName().left(255), QString()}))
                    return false;
                History::Entry entry;
                entry.user = user;
                entry.window = window;
                entry.action = History::Action::Import;
                entry.record = outcome.importId;
                entry.note = QStringLiteral("从“%1”导入%2条%3").arg(file).arg(outcome.records).arg(info.baseCaption);
                if (outcome.masters > 0)
                    entry.note += QStringLiteral("，新建%1条园地、农资或工人信息").arg(outcome.masters);
                entry.note += QStringLiteral("；导入前的数据已备份为“%1”").arg(QFileInfo(backupPath).fileName());
                if (!History::record(entry))
                    return false;
                // A failed commit counts as a failed import.
                return transaction.commit();
            }();
            // The messages take this precedence: cancelled, then a failing row, then the first
            // held failure in parentheses, then the plain notDone.
            if (done)
                return QString();
            if (outcome.cancelled)
                return QStringLiteral("导入已取消，没有导入任何记录。");
            if (!failure.isEmpty())
                return failure + notDone;
            return held.first().isEmpty() ? notDone : notDone + QStringLiteral("（%1）").arg(held.first());
        });
    // error is cleared, so a caller tells a cancel by the flag, and ok() is still false.
    if (outcome.cancelled) {
        // The copy of data the import never changed is no use to anyone.
        if (!outcome.backup.isEmpty())
            QFile::remove(outcome.backup);
        outcome.error.clear();
        outcome.records = 0;
        outcome.masters = 0;
        outcome.importId.clear();
        return outcome;
    }
    // IDs and counts are reset. The backup stays in place, and since no drjl row names it,
    // imports() lists it as Interrupted.
    if (!backup.ok()) {
        outcome.error = backup.error;
        outcome.records = 0;
        outcome.masters = 0;
        outcome.importId.clear();
        // The backup made before stays (automatic backups are never deleted): say which one it is.
        const QString made = !backup.path.isEmpty() ? backup.path : outcome.backup;
        if (!made.isEmpty() && QFileInfo::exists(made))
            outcome.error += QStringLiteral("\n导入前的备份“%1”保留在原处，“导入记录”中列为未完成的导入。")
                                 .arg(QFileInfo(made).fileName());
        outcome.backup = made;
        return outcome;
    }
    // On success the backup's path comes from safetyBackupThen rather than from the lambda's
    // argument.
    outcome.backup = backup.path;
    tellLists(kind, masterKinds);
    return outcome;
}

std::optional<QList<Record>> imports()
{
    // Imports saved in the same second are ordered by ID, newest first.
    const auto found = Module1::ExecuteSQL(QStringLiteral(
        "select drID, drTime, drUser, drFile, drKind, drts, drxj, drzt, drBackup, drmemo from drjl order by drTime desc, drID desc"));
    if (!found)
        return std::nullopt;
    QList<Record> list;
    for (int r = 0; r < found->RecordCount(); ++r) {
        Record rec;
        rec.id = found->text(r, 0);
        rec.time = QDateTime::fromString(found->text(r, 1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        rec.user = found->text(r, 2);
        rec.file = found->text(r, 3);
        // An unknown kind code reads as YD instead of dropping the row.
        rec.kind = Kinds::fromCode(found->text(r, 4)).value_or(Kind::YD);
        rec.records = found->value(r, 5).toInt();
        rec.masters = found->value(r, 6).toInt();
        rec.state = found->text(r, 7);
        rec.backup = found->text(r, 8);
        rec.note = found->text(r, 9);
        list << rec;
    }
    // The backups of imports the program was ended in: beside the others, named by no import. Told by their
    // names only (the date, the label, the database's name, " (2)"), never opened.
    // A server's backups share the user's data folder with others: only a file's are told apart by name.
    const QString database = Database::path();
    // Only a database file has an automatic folder of its own to search; other engines get the
    // drjl rows alone.
    if (Database::engine() != Database::Engine::SQLite)
        return list;
    // The backup file names drjl already records; a matching file among them belongs to a finished
    // or undone import.
    QSet<QString> named;
    for (const Record &rec : std::as_const(list))
        named.insert(rec.backup);
    // The name a backup would get now, used as a pattern after its first ten characters (the date)
    // are cut off.
    const QFileInfo databaseFile(Backup::backupName(database, BeforeImportLabel));
    const QString base = databaseFile.completeBaseName().mid(10); // without the date
    const QString suffix = databaseFile.suffix();
    // The pattern matches any date, the same label and database name, an optional " (n)" and the
    // same suffix. Names are escaped so their dots and brackets match literally.
    const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})") + QRegularExpression::escape(base)
                                  + QStringLiteral("(?: \\(\\d+\\))?")
                                  + (suffix.isEmpty() ? QString() : QStringLiteral("\\.") + QRegularExpression::escape(suffix))
                                  + QLatin1Char('$'));
    const QDir folder(Backup::automaticFolder(database));
    QList<Record> interrupted;
    // QDir::Time lists newest modified first, so interrupted entries follow the drjl rows newest
    // first.
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files, QDir::Time)) {
        const auto m = form.match(file.fileName());
        if (!m.hasMatch() || named.contains(file.fileName()))
            continue;
        Record rec;
        // Such an entry has no ID, user, file or counts, and its kind stays at the default.
        rec.time = file.lastModified();
        rec.state = Interrupted;
        rec.backup = file.fileName();
        rec.note = QStringLiteral("这次导入没有完成（失败，或程序在导入时结束），没有导入任何记录；这是导入前的备份");
        interrupted << rec;
    }
    return list + interrupted;
}

Outcome undo(const QString &importId, const QString &window)
{
    Outcome outcome;
    outcome.importId = importId;
    // Read before any backup, so an unknown, undone or corrupt import is refused without making
    // one.
    const auto found = Module1::ExecuteSQL(QStringLiteral("select drKind, drzt, drFile from drjl where drID=?"), {importId});
    if (!found) {
        outcome.error = QStringLiteral("无法读取导入记录，没有撤销。");
        return outcome;
    }
    if (found->RecordCount() == 0) {
        outcome.error = QStringLiteral("没有这次导入的记录，没有撤销。");
        return outcome;
    }
    if (found->text(0, 1) == Undone) {
        outcome.error = QStringLiteral("这次导入已经撤销过了。");
        return outcome;
    }
    const std::optional<Kind> kind = Kinds::fromCode(found->text(0, 0));
    if (!kind) {
        outcome.error = QStringLiteral("导入记录已损坏，没有撤销。");
        return outcome;
    }
    const Kinds::KindInfo &info = Kinds::info(*kind);
    const QString file = found->text(0, 2);
    const QString notDone = QStringLiteral("没有撤销。");
    QString refusal;
    QSet<Kind> masterKinds;
    // Held through the backup and the deletes, as in run.
    const LargerCache cache;
    const Backup::Outcome backup = Backup::safetyBackupThen(
        Database::path(), BeforeUndoLabel, QStringLiteral("撤销前无法备份数据，没有撤销。"),
        [&](const QString &backupPath) -> QString {
            HeldFailures held;
            const bool done = [&] {
                Transaction transaction;
                if (!transaction.isActive() || !Module1::lockForWriting(info.table))
                    return false;
                // Read again under the lock, so an undo finished by another computer meanwhile is
                // refused rather than repeated.
                const auto state = Module1::ExecuteSQL(QStringLiteral("select drzt from drjl where drID=?"), {importId});
                if (!state)
                    return false;
                if (state->RecordCount() == 0 || state->text(0, 0) == Undone) {
                    refusal = QStringLiteral("这次导入已经撤销过了。");
                    return false;
                }
                // The schema's own names only; the import and the table are bound.
                const QString listedIn = QStringLiteral(" in (select mxRecord from drmx where mxdrid=? and mxTable=?)");
                const QString table = Schema::table(info.table).name;
                const QString listed = info.idColumn + listedIn;
                // Built on since the import: changed (the history has an entry of the record itself; the import's
                // own entry names the import), or named by another record.
                const QString changed = info.idColumn + QStringLiteral(" in (select hRecord from xgjl where hTable=?)");
                const QString named = namedBy(info.idColumn, referencesTo(*kind));
                // "(changed or named)" when named is non-empty, otherwise "(changed)".
                const QString kept = QStringLiteral("(") + changed + (named.isEmpty() ? QString() : QStringLiteral(" or ") + named)
                                     + QStringLiteral(")");
                // These values follow the placeholders in order: listed's import and table, then
                // changed's hTable; namedBy adds none.
                const QVariantList keptValues{importId, info.table, info.table};
                const auto countOf = [&](const QString &condition, const QVariantList &values) -> std::optional<int> {
                    const auto n = Module1::ExecuteSQL(QStringLiteral("select count(*) from ") + table
                                                           + QStringLiteral(" where ") + listed + QStringLiteral(" and ")
                                                           + condition,
                                                       values);
                    if (!n)
                        return std::nullopt;
                    return n->value(0, 0).toInt();
                };
                // keptNamed excludes changed records, so a record both changed and named counts
                // once, as changed.
                const std::optional<int> keptChanged = countOf(changed, keptValues);
                const std::optional<int> keptNamed =
                    named.isEmpty() ? std::optional<int>(0)
                                    : countOf(QStringLiteral("(") + named + QStringLiteral(") and not ") + changed, keptValues);
                if (!keptChanged || !keptNamed)
                    return false;
                if (*keptChanged > 0)
                    outcome.kept << QStringLiteral("%1条导入后修改过").arg(*keptChanged);
                if (*keptNamed > 0)
                    outcome.kept << QStringLiteral("%1条已被其他记录使用").arg(*keptNamed);
                // A planned task a record did is planned again, as when the record's own form deletes it.
                const auto linked = Module1::ExecuteSQL(
                    QStringLiteral("select ") + info.idColumn + QStringLiteral(" from ") + table + QStringLiteral(" where ")
                        + listed + QStringLiteral(" and not ") + kept + QStringLiteral(" and ") + info.idColumn
                        + QStringLiteral(" in (select jhjlid from jhb where jhjlid is not null)"),
                    keptValues);
                if (!linked)
                    return false;
                for (int r = 0; r < linked->RecordCount(); ++r)
                    if (!TaskLinks::unlink(*kind, linked->text(r, 0), session().CurrentUserID, window))
                        return false;
                int removed = 0;
                // The number of rows deleted becomes outcome.records; records kept are not in it.
                if (!Module1::ExecuteCommand(QStringLiteral("delete from ") + table + QStringLiteral(" where ") + listed
                                                 + QStringLiteral(" and not ") + kept,
                                             keptValues, &removed))
                    return false;
                outcome.records = removed;
                // The four master kinds an import can create; each is checked for records this
                // import made.
                for (Kind master : {Kind::YD, Kind::FL, Kind::NY, Kind::GR}) {
                    if (master == *kind)
                        continue; // the import's own records, taken out above
                    const Kinds::KindInfo &mi = Kinds::info(master);
                    // Those still stored: one deleted since is neither taken out nor kept.
                    const auto made = Module1::ExecuteSQL(QStringLiteral("select count(*) from ") + Schema::table(mi.table).name
                                                              + QStringLiteral(" where ") + mi.idColumn + listedIn,
                                                          {importId, mi.table});
                    if (!made)
                        return false;
                    const int count = made->value(0, 0).toInt();
                    // A kind with none of its masters left is skipped and not notified.
                    if (count == 0)
                        continue;
                    // A master another record names since, or changed since, is kept.
                    QString sql = QStringLiteral("delete from ") + Schema::table(mi.table).name + QStringLiteral(" where ")
                                  + mi.idColumn + listedIn + QStringLiteral(" and ") + mi.idColumn
                                  + QStringLiteral(" not in (select hRecord from xgjl where hTable=?)");
                    const QString masterNamed = namedBy(mi.idColumn, referencesTo(master));
                    if (!masterNamed.isEmpty())
                        sql += QStringLiteral(" and not (") + masterNamed + QStringLiteral(")");
                    int gone = 0;
                    if (!Module1::ExecuteCommand(sql, {importId, mi.table, mi.table}, &gone))
                        return false;
                    outcome.masters += gone;
                    // For example, 5 masters still stored and 3 deleted leave mastersKept at 2.
                    outcome.mastersKept += count - gone;
                    masterKinds.insert(master);
                }
                // Empty when nothing was kept, so drmemo is cleared as well.
                const QString keptNote = outcome.kept.isEmpty()
                                             ? QString()
                                             : QStringLiteral("撤销时保留%1：%2").arg(info.baseCaption, outcome.kept.join(QStringLiteral("，")));
                if (!Module1::ExecuteCommand(QStringLiteral("update drjl set drzt=?, drmemo=? where drID=?"),
                                             {Undone, keptNote, importId}))
                    return false;
                History::Entry entry;
                entry.user = session().CurrentUserID;
                entry.window = window;
                entry.action = History::Action::UndoImport;
                entry.record = importId;
                entry.note = QStringLiteral("撤销从“%1”的导入，删除%2条%3").arg(file).arg(outcome.records).arg(info.baseCaption);
                if (outcome.masters > 0)
                    entry.note += QStringLiteral("及导入时新建的%1条园地、农资或工人信息").arg(outcome.masters);
                if (!outcome.kept.isEmpty())
                    entry.note += QStringLiteral("；") + keptNote;
                if (outcome.mastersKept > 0)
                    entry.note += QStringLiteral("；%1条导入时新建的信息已被其他记录使用或修改过，保留").arg(outcome.mastersKept);
                entry.note += QStringLiteral("；撤销前的数据已备份为“%1”").arg(QFileInfo(backupPath).fileName());
                if (!History::record(entry))
                    return false;
                // A failed commit counts as a failed undo.
                return transaction.commit();
            }();
            if (done)
                return QString();
            // A refusal replaces notDone instead of carrying a held failure.
            if (!refusal.isEmpty())
                return refusal;
            return held.first().isEmpty() ? notDone : notDone + QStringLiteral("（%1）").arg(held.first());
        });
    // outcome.backup stays empty on failure; only success sets it.
    if (!backup.ok()) {
        outcome.error = backup.error;
        outcome.records = outcome.masters = outcome.mastersKept = 0;
        return outcome;
    }
    outcome.backup = backup.path;
    tellLists(*kind, masterKinds);
    return outcome;
}

} // namespace ImportStore
