#pragma once

#include <optional>

#include "data/kinds.h"
#include "data/plantasks.h"
#include "entry/entryform_description.h"
#include "entry/entrywrite.h"

#include <QDialog>
#include <QHash>
#include <QVariantList>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Entry {

class Chooser;

// A button another part of the program adds to a kind's entry form (the harvest form's certificate and
// trace buttons): enabled while a stored record is being modified, it is handed the form and the record ID.
struct FormAction {
    QString objectName; // CmdCertificate, …
    QString caption;    // "开具合格证(&Z)"
    std::function<void(QWidget *form, const QString &recordId)> run;
};
void addFormAction(Kind kind, const FormAction &action);

// The entry form of one record kind (frmAddYD … frmAddSR), built from the kind's EntryDescription. It reads the
// kind's mode from the session once, when it is made (2: modify the record whose ID session().entrySQL
// holds; anything else: add), and keeps that mode while it is open.
class EntryForm : public QDialog {
    Q_OBJECT
public:
    explicit EntryForm(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_description.kind; }
    bool isModifying() const { return m_modifying; }

    // A field or chooser element by its object name (txtName, ComDate, Combo1_1, …; txtID too).
    QWidget *field(const QString &name) const { return m_fields.value(name); }
    QString fieldText(const QString &name) const;
    // Sets a field's text as the program does (past the key filters).
    void setFieldText(const QString &name, const QString &text);

    // Adding: chooses the record of that ID in a chooser (chooserName "Combo1" or "Combo2"), as the user would
    // pick it; false when the form has no such chooser or the record is not listed.
    bool chooseRecord(const QString &chooserName, const QString &recordId);

    // Adding planned work: the tasks (one work, material and day, a plot each) fill the form (the first
    // task's plot, the purchase planned when it is still there, the quantity, the day or today when the day
    // is later, the work's name, the memo) and the plot cannot be changed. A save then writes one record per
    // task's plot and marks each task done with its record, all in one transaction, and closes the form.
    void recordPlannedWork(const QList<PlanTasks::Task> &tasks);
    bool recordsPlannedWork() const { return !m_tasks.isEmpty(); }
    // The records the last save wrote (one per plot when recording planned work).
    int storedCount() const { return m_storedCount; }

    // The row the form would write, every column in table order, column 0 (the ID) left empty.
    QVariantList rowValues() const;

    // The buttons' actions.
    void save();
    // The storing part of a save: validation, the duplicate check (when adding) and the replace. True when
    // the record was stored; every refusal or failure has been shown. save() then reports and resets.
    bool storeRecord();
    void deleteRecord();
    // Opens the record's history (modifying only); a version put back there closes the form.
    void showHistory();

    // Positions the form for its opener, as its kind opens: centred on the screen, where the window
    // system puts it, or centred on the opener.
    void placeFor(QWidget *opener);

    // Where the date picker opens for a date field (screen pixels).
    QPoint pickerPosition(QWidget *dateBox) const;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *makeField(const FieldDescription &f, QWidget *frame);
    void loadForAdding();
    void loadForModifying();
    bool validate();
    bool numbersAreNumbers();
    void refuseDuplicate();
    // The writing half of a save or deletion, as this form's user from this window.
    EntryWrite writer() const;
    // Tells why a save wrote nothing, once its transaction has ended; a database failure the gateway has
    // told already.
    void tellUnwritten(const WriteResult &result);
    // The save of planned work: one row per task's plot, checked, confirmed and written with the tasks.
    bool storePlannedWork();
    std::optional<QList<QVariantList>> plannedRows();
    void lockPlot();
    void offerInactive();
    void showInitialValues();
    bool untouched(const QString &field, const QString &text) const;
    // A fixed amount written as the sum of the row's own quantities and prices.
    void computeFixedAmount(QVariantList &row) const;
    void fillChoices();
    void fillChoice(const FieldDescription &f);
    void emptyFields();
    void recomputeAmount();
    void openPicker(QWidget *dateBox);
    void updateSaveButton();
    void setFocusTo(const QString &name);
    Chooser *chooserOf(const QString &name) const;

    const EntryDescription &m_description;
    const Kinds::KindInfo &m_info;
    bool m_modifying = false;
    QHash<QString, QWidget *> m_fields;
    QHash<QWidget *, QString> m_neighbours; // date field → the field that takes the focus first
    QHash<QString, QString> m_factorTexts;  // last seen text of each amount factor
    struct Stored {
        QVariant value; // as read from the record being modified
        QString shown;  // the text its field showed once the form was filled
    };
    QHash<QString, Stored> m_stored; // by field name; empty when adding
    Chooser *m_plot = nullptr;
    Chooser *m_material = nullptr;
    bool m_plotFound = false;
    bool m_materialFound = false;
    bool m_pickerPending = false;
    bool m_emptying = false; // the fields are being emptied after a save
    QString m_savedCode;     // the code the last lot added was given
    QLineEdit *txtID = nullptr;
    QPushButton *CmdDel = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdCancel = nullptr;
    QPushButton *CmdHistory = nullptr;
    QList<QPushButton *> m_actionButtons;
    QList<PlanTasks::Task> m_tasks; // the planned work being recorded, a task per plot
    QLabel *lblPlots = nullptr;
    int m_storedCount = 0;
};

} // namespace Entry
