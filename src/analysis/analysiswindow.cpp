#include "analysis/analysiswindow.h"

#include "shell/csvexport.h"
#include "shell/appsetup.h"
#include "shell/windowfit.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

namespace Analysis {

TableModel *setUpGrid(QTableView *grid, const QList<Column> &columns, const QString &exportName)
{
    grid->setFont(AppSetup::songFont(10));
    auto *model = new TableModel(columns, grid);
    model->setBaseFont(grid->font());
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
    Csv::attach(grid, exportName);
    WindowFit::keepColumnsWhole(grid);
    return model;
}

void sizeColumns(QTableView *grid, int nameChars)
{
    const QFontMetrics cells(grid->font());
    const QFontMetrics header(grid->horizontalHeader()->font());
    const int number = cells.horizontalAdvance(QStringLiteral("-0000000.00")) + 12;
    const int name = cells.horizontalAdvance(QChar(0x56ED)) * nameChars + 12; // 园
    const QAbstractItemModel *model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        const int title = header.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + 24;
        grid->setColumnWidth(c, qMax(title, c == 0 ? name : number));
    }
}

QPushButton *button(QWidget *parent, const QString &objectName, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    return b;
}

QSplitter *gridAboveChart(QWidget *window, QWidget *grid, QWidget *chart)
{
    auto *splitter = new QSplitter(Qt::Vertical, window);
    splitter->addWidget(grid);
    splitter->addWidget(chart);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

} // namespace Analysis
