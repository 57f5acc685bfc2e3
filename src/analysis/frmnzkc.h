#pragma once

#include "analysis/stock.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
namespace Analysis {
class TableModel;
}

// 农资库存: for every purchase of fertilizer and of pesticide, what was bought, what the fertilizing and
// spraying records used of it, what is left and what that is worth. A purchase used more than was bought
// shows its remainder in red.
class frmNZKC : public QWidget {
    Q_OBJECT
public:
    explicit frmNZKC(QWidget *parent = nullptr);

    // Shows the window without modality; an open one comes to the front and reads the data again.
    static frmNZKC *showWindow();

    // Reads the kind in front again, with or without the used-up purchases; the other kind is read when its
    // tab is first shown. False when a statement failed.
    bool reload();

    QTabWidget *tabKinds = nullptr;
    QCheckBox *chkRemaining = nullptr;
    QPushButton *cmdRefresh = nullptr;
    QPushButton *cmdClose = nullptr;
    QTableView *grdFL = nullptr;
    QTableView *grdNY = nullptr;
    QLabel *lblFLValue = nullptr;
    QLabel *lblNYValue = nullptr;

    Analysis::TableModel *modelFor(Kind material) const;
    // Puts the applications of an orphaned purchase's row under a purchase the user chooses; false for
    // another row.
    bool regroupRow(Kind material, int row);
    bool isOrphanRow(Kind material, int row) const;

    QPushButton *cmdRegroup = nullptr;
    QPushButton *cmdUndoRegroup = nullptr;
    QPushButton *cmdThresholds = nullptr; // 库存预警设置

private:
    Kind currentMaterial() const;
    void updateRegroupButton();
    QWidget *page(Kind material, QTableView *&grid, QLabel *&total);
    bool load(Kind material);


    std::array<Analysis::TableModel *, 2> m_models{};
    std::array<bool, 2> m_stale{true, true}; // not read since the last reload

};
