#pragma once

#include "import/importstore.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// 导入记录: every import, newest first, and taking one out again. An import already undone stays listed.
class frmDRJL : public QDialog {
    Q_OBJECT
public:
    explicit frmDRJL(QWidget *parent = nullptr);

    QTableView *grdImports;
    QPushButton *cmdUndo;
    QPushButton *cmdClose;
    QLabel *lblCount;

    // The import of a grid row.
    QString importIdAt(int row) const;

public slots:
    void reload();
    void undoSelected();

private:
    void updateButtons();

    QStandardItemModel *m_model;
    QList<ImportStore::Record> m_imports;
};
