#pragma once

#include "data/plantasks.h"
#include "plan/planstore.h"
#include "plan/recurrence.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// 新建计划: a work for some plots by a rule (once, every N days, fixed days each year). OK writes one task per
// plot and day, all of one new series, in one transaction.
class frmJHXZ : public QDialog {
    Q_OBJECT
public:
    explicit frmJHXZ(QWidget *parent = nullptr, const QDate &day = {});

    // The rule the fields describe (not checked).
    Recurrence::Rule rule() const;
    QStringList checkedPlots() const;
    // The tasks OK would write; refusal receives why there are none to write.
    QList<PlanTasks::Task> tasks(QString *refusal) const;
    // Checks, writes and tells; true when the tasks were stored.
    bool store();
    // The IDs of the tasks stored by the last store().
    const QStringList &storedIds() const { return m_stored; }

    QComboBox *cboWork = nullptr;
    QLineEdit *txtWorkName = nullptr;
    QListWidget *lstPlots = nullptr;
    QPushButton *cmdAllPlots = nullptr;
    QPushButton *cmdNoPlots = nullptr;
    QComboBox *cboMaterial = nullptr;
    QLineEdit *txtQuantity = nullptr;
    QRadioButton *optOnce = nullptr;
    QRadioButton *optEvery = nullptr;
    QRadioButton *optYearly = nullptr;
    QDateEdit *dtStart = nullptr;
    QLineEdit *txtInterval = nullptr;
    QLineEdit *txtMonthDays = nullptr;
    QSpinBox *spnStartYear = nullptr;
    QDateEdit *dtEnd = nullptr;
    QPlainTextEdit *txtMemo = nullptr;
    QLabel *lblPreview = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

public slots:
    void accept() override;
    void updatePreview();

private:
    void loadMaterials();
    void showRuleFields();

    QList<PlanStore::Choice> m_plots;
    class PlotChecklist *m_plotBox = nullptr;
    QStringList m_stored;
};
