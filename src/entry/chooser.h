#pragma once

#include "entry/entryform_description.h"

#include <QGroupBox>

class QComboBox;

namespace Entry {

// The plot chooser (Combo1) and the material chooser (Combo2) of the forms that record work on a plot:
// a frame holding a control array of five drop-down fields, described by a ChooserDescription. Element 1
// lists every record by its name, each entry carrying the record's ID; choosing one shows its ID and
// details in elements 0 and 2 to 4, and the record copies them. The details cannot be edited.
class Chooser : public QGroupBox {
    Q_OBJECT
public:
    // columns: 1 puts one field in a row, 2 puts two (name and area on the first row).
    Chooser(const ChooserDescription &description, int columns, QWidget *parent = nullptr);

    QComboBox *element(int index) const { return m_elements[index]; }

    // Lists every record and shows the details of the first. False (after the kind's message) when there
    // is none, or when the look-up failed.
    bool loadNames();
    // Shows the details of the record chosen in element 1; tells through detailsLoaded whether it was
    // found (the form allows saving only then).
    void showDetails();
    // A name typed into element 1 chooses the entry it matches exactly (a bare name only when one record
    // has it); any other text leaves nothing chosen.
    void takeTypedName();
    // Chooses the listed record of that ID and shows its details, as picking it from the list would; false
    // when it is not listed (modify mode lists nothing).
    bool choose(const QString &recordId);
    // Leaves nothing chosen, the name empty and no details shown, so that the user picks a record.
    void clearChoice();
    // Whether element 1 shows a listed entry whose details are loaded (always in modify mode).
    bool isChosen() const;
    // The text an element stands for: element 1 gives the chosen record's bare name.
    QString text(int index) const;
    // Modify mode: the name and details cannot be changed, and no choice loads details.
    void makeReadOnly();
    // Modify mode: an element shows a stored value as its one item.
    void showValue(int index, const QString &value);

signals:
    void detailsLoaded(bool found);

private:
    static constexpr int NameRole = Qt::UserRole + 1;
    void clearDetails();

    ChooserDescription m_description;
    int m_loaded = -1; // the entry of element 1 whose details are shown
    QComboBox *m_elements[5] = {};
    bool m_choosing = true;
};

} // namespace Entry
