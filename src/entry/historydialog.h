#pragma once

#include "data/history.h"
#include "data/kind.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTableWidget;

namespace Entry {

// The versions of one record, newest first (历史记录): who changed it when, from which window, and each
// version's fields with the ones that version changed marked. An earlier version can be put back as a
// modification of the same record; the dialog then closes accepted.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    HistoryDialog(Kind kind, const QString &recordId, QWidget *parent = nullptr);

    const QList<History::Entry> &versions() const { return m_versions; }
    void selectVersion(int index);
    // Asks, then puts the selected version back. True when it was put back.
    bool restoreSelected();

private:
    void showVersion(int index);

    Kind m_kind;
    QString m_recordId;
    QList<History::Entry> m_versions;
    QTableWidget *lstVersions = nullptr;
    QTableWidget *grdFields = nullptr;
    QPushButton *cmdRestore = nullptr;
    QPushButton *cmdClose = nullptr;
};

// What restoring a version did.
enum class Restored { Done, Failed, Gone, Refused };

// Puts a version's row back as a modification of the record (same ID), with its history entry, in one
// transaction; no message is shown (the gateway tells a failure once the transaction has ended). A harvest
// lot is not put back lighter than its certificates took (Refused, refusal says why).
Restored restoreVersion(Kind kind, const QString &recordId, const History::Entry &version, const QString &user,
                        const QString &window, QString *refusal = nullptr);

} // namespace Entry
