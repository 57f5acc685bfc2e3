#pragma once

#include "data/kind.h"
#include "data/regroup.h"

#include <QDialog>
#include <QList>

class QTableWidget;

namespace Analysis {

// Lists the plots or purchases orphaned records can be put under (those named like the orphans first);
// OK takes the selected one.
class RegroupChooser : public QDialog {
    Q_OBJECT
public:
    RegroupChooser(const QString &caption, const QString &detailCaption, QList<Regroup::Target> targets,
                   QWidget *parent = nullptr);

    const QList<Regroup::Target> &targets() const { return m_targets; }
    void select(int index);
    // The selected target; nothing when none is selected.
    std::optional<Regroup::Target> chosen() const;

    QTableWidget *lstTargets = nullptr;

private:
    QList<Regroup::Target> m_targets;
};

// The windows' part: asks for the plot (the purchase) with the chooser, regroups, tells the outcome once
// the transaction has ended and sends the record notices. True when records were regrouped.
bool regroupPlotOrphans(QWidget *window, const QString &orphanName);
bool regroupPurchaseOrphans(QWidget *window, Kind material, const QString &orphanId, const QString &orphanName);
// Undoes the latest regroup of plots (plots true) or of purchases, after asking.
bool undoLatestRegroup(QWidget *window, bool plots);

} // namespace Analysis
