#pragma once

#include "plan/planstore.h"
#include "plan/templates.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

// 应用模板: a template (shipped or the user's), a year and plots become that year's tasks.
class frmApplyTemplate : public QDialog {
    Q_OBJECT
public:
    frmApplyTemplate(QWidget *parent, int year);

    // The templates offered, shipped first, in the order of cboTemplate.
    const QList<PlanTemplates::Template> &templates() const { return m_templates; }
    QList<PlanTasks::Task> tasks(QString *refusal) const;
    bool store();

    QComboBox *cboTemplate = nullptr;
    QSpinBox *spnYear = nullptr;
    QListWidget *lstPlots = nullptr;
    QPushButton *cmdAllPlots = nullptr;
    QPushButton *cmdNoPlots = nullptr;
    QTableWidget *grdLines = nullptr;
    QLabel *lblPreview = nullptr;

public slots:
    void accept() override;
    void updatePreview();

private:
    void showLines();

    QList<PlanTemplates::Template> m_templates;
    class PlotChecklist *m_plotBox = nullptr;
};

// 复制上季计划: which year's tasks go to which year.
class frmCopySeason : public QDialog {
    Q_OBJECT
public:
    frmCopySeason(QWidget *parent, int year);
    int fromYear() const;
    int toYear() const;

    QSpinBox *spnFrom = nullptr;
    QSpinBox *spnTo = nullptr;
    QLabel *lblInfo = nullptr;

private:
    void updateInfo();
};

// 模板管理: the shipped and the user's templates with their lines; a year's plan saved as a template
// (保存为模板); a template of the user's deleted.
class frmTemplates : public QDialog {
    Q_OBJECT
public:
    frmTemplates(QWidget *parent, int year);

    QListWidget *lstTemplates = nullptr;
    QTableWidget *grdLines = nullptr;
    QLineEdit *txtName = nullptr;
    QComboBox *cboCrop = nullptr;
    QSpinBox *spnYear = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdDelete = nullptr;

public slots:
    void reload();
    bool saveSeason();
    bool deleteTemplate();

private:
    QList<PlanTemplates::Template> m_templates;
};

// Shows a template's lines in a grid: work, name, material, quantity, from, every, to, memo.
void showTemplateLines(QTableWidget *grid, const PlanTemplates::Template &t);
