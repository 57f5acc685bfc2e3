#pragma once

#include "data/spraysafety.h"

#include <QDialog>

class QTableWidget;
class QPushButton;

// 农药安全设置: the pesticide names bought so far, each with its safety interval, the sprayings allowed in a
// season, the hours workers keep out after a spraying and a note, edited in place and saved together.
class frmnyaq : public QDialog {
    Q_OBJECT
public:
    explicit frmnyaq(QWidget *parent = nullptr);

    QTableWidget *grid() const { return gridSafety; }
    // Checks every row and stores the rows changed since the window read them, in one transaction; true
    // when stored. A value that is not a whole number of at least its least is shown, its cell selected,
    // and nothing is stored.
    bool save();

    enum Column { NameColumn, IntervalColumn, AllowedColumn, ReentryColumn, NoteColumn };

private:
    void load();

    QList<SpraySafety::Setting> m_loaded; // the rows as read, row by row
    QTableWidget *gridSafety = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdCancel = nullptr;
};
