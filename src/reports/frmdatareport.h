#pragma once

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

// The report catalogue: a tree of the printable reports and the statistics forms in three groups. A
// double-click (or Enter) on an entry opens its report or form modally; the pictures at the right are
// decoration, and a click on them closes the catalogue.
class frmDataReport : public QDialog {
    Q_OBJECT
public:
    explicit frmDataReport(QWidget *parent = nullptr);

    QTreeWidget *tree() const { return TreeView1; }
    // The node with this key ("JB", "sf", …), or nullptr.
    QTreeWidgetItem *node(const QString &key) const;
    static QString keyOf(const QTreeWidgetItem *item);

    // Opens the entry of the selected node: its report or its statistics form. A group opens nothing.
    void openSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTree();
    void buildDecoration();

    QTreeWidget *TreeView1 = nullptr;
};
