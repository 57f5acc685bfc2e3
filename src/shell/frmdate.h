#pragma once

#include <QDialog>
#include <QString>

class QCalendarWidget;
class QWidget;

// The date picker: a small modal dialog holding one month calendar. The caller puts the date box's text
// into OriDate, places the dialog, shows it and reads OriDate back: a double-clicked date replaces it,
// closing the dialog leaves it as it was.
class frmDate : public QDialog {
    Q_OBJECT
public:
    explicit frmDate(QWidget *parent = nullptr);

    QString OriDate;

    // Starts the calendar at OriDate when it reads as a date, otherwise at today.
    void initialise();
    QCalendarWidget *calendar() const { return Calendar1; }

private:
    void dateActivated(const QDate &date);
    // The month and year buttons' accessible names: "月份：" and "年份：" followed by what they show.
    void nameMonthAndYear();
    QCalendarWidget *Calendar1;
};

// Opens the date picker for a date box, the way every date box does when it gets the focus: the focus first
// moves to the neighbouring control (so the box does not take it again when the picker closes), then the
// picker opens at screenTopLeft with the box's text, and the text handed back is written into the box.
// The box may be a QLineEdit or an editable QComboBox.
void openDatePicker(QWidget *dateBox, QWidget *neighbour, const QPoint &screenTopLeft);

// The box's text, for a QLineEdit or a QComboBox.
QString dateBoxText(const QWidget *dateBox);
void setDateBoxText(QWidget *dateBox, const QString &text);
