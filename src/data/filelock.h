#pragma once

#include <QString>

// The hold one program has on a database file for as long as it runs: an exclusive lock on a small file
// beside it (".Duzudo.db.lock"), taken with flock(), which the system lets go when the process ends however
// it ends, so a crash never leaves the file locked. The lock file is never opened by SQLite and never removed
// (removing it would let two programs lock two different files of the same name).
//
// The lock file also tells how the last program left the database: it holds a mark while the database is
// open, cleared when it is closed properly.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    static QString lockPath(const QString &databasePath);

    enum class Result { Taken, HeldElsewhere, Failed };
    // Takes the lock of the database file at databasePath (letting go of any other this object held).
    // error receives the reason on Failed.
    Result take(const QString &databasePath, QString *error = nullptr);
    void release();
    // Lets go of the lock after the database was refused: a lock file this object made goes too, so that a
    // file that is not opened gains nothing beside it.
    void releaseRefused();

    bool held() const { return m_fd >= 0; }
    // The database file the lock is on (its absolute path), empty when none is held.
    QString databasePath() const { return m_path; }
    // Whether the database was open when the program that held the lock last ended (no clean close).
    bool uncleanEnd() const { return m_uncleanEnd; }
    void markOpen();
    void markClosed();

    // The message of a second program on the same file.
    static QString heldElsewhereMessage(const QString &databasePath);

private:
    int m_fd = -1;
    QString m_path;
    bool m_uncleanEnd = false;
    bool m_created = false;
};
