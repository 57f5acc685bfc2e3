#pragma once

#include "import/importrows.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>

// The import's rows as the preview shows them: the sheet's row number, the verdict, the fields the sheet
// fills and the reasons. Cells are made when the view asks for them, so a hundred thousand rows scroll as
// freely as ten. A field's cell can be edited: that is a fix, and the row is judged again.
class PreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { RowNumber, Verdict, FirstField };

    // fields: the indices into ImportColumns::fields(kind) shown, in order.
    PreviewModel(Import::ImportRows *rows, const QList<int> &fields, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    int reasonsColumn() const { return FirstField + int(m_fields.size()); }
    // The field index a column shows, or -1.
    int fieldAt(int column) const;
    // The column that shows a field, or -1.
    int columnOf(int field) const;
    // The ImportRows row a model row stands for.
    int rowAt(int modelRow) const { return m_problemsOnly ? m_shown.at(modelRow) : modelRow; }

    // Only the rows with a problem; a row fixed meanwhile stays until the choice is made again.
    void setProblemsOnly(bool only);
    bool problemsOnly() const { return m_problemsOnly; }

    void setSkipped(const QList<int> &modelRows, bool skipped);
    // The rows were judged again (other options): every verdict may have changed.
    void rejudged();

    // The background of a cell with a problem, and of the verdict of a row with one.
    static QColor problemTint();

    static QString verdictText(Import::ImportRows::State state);
    // "数量：不是数字；园地“东园”不存在": the problems with their columns' captions, then the notes.
    QString reasons(int row) const;

signals:
    // A verdict changed: the counts are to be told again.
    void verdictsChanged();

private:
    void refilter();
    // What a field's cell shows: for a row that can be imported the value as it will be stored, otherwise
    // the file's text.
    QString shownText(int row, int field) const;

    Import::ImportRows *m_rows;
    QList<int> m_fields;
    bool m_problemsOnly = false;
    QList<int> m_shown;
    // The last row judged for its stored values: a view asks for the cells of one row together.
    mutable int m_judgedRow = -1;
    mutable Import::Checked m_judged;
};
