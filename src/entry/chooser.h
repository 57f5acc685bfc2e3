#pragma once

#include "entry/entryform_description.h"

#include <QGroupBox>

class QComboBox;

namespace Entry {

// The plot chooser (Combo1) and the material chooser (Combo2) of the forms that record work on a plot:
// a frame holding a control array of five drop-down fields, described by a ChooserDescription. Element 1 lists
// every distinct name; choosing a name lists the IDs and details of every record of that name in elements
// 0 and 2 to 4 and selects the first, which is the one recorded. The details cannot be edited.
class Chooser : public QGroupBox {
    Q_OBJECT
public:
    // columns: 1 puts one field in a row, 2 puts two (name and area on the first row).
    Chooser(const ChooserDescription &description, int columns, QWidget *parent = nullptr);

    QComboBox *element(int index) const { return m_elements[index]; }

    // Lists every distinct name and shows the details of the first. False (after the kind's message) when
    // there is none, or when the look-up failed.
    bool loadNames();
    // Shows the details of the records named by element 1; tells through detailsLoaded whether a record
    // was found (the form allows saving only then).
    void showDetails();
    // Modify mode: the name and details cannot be changed, and no choice loads details.
    void makeReadOnly();
    // Modify mode: an element shows a stored value as its one item.
    void showValue(int index, const QString &value);

signals:
    void detailsLoaded(bool found);

private:
    ChooserDescription m_description;
    QComboBox *m_elements[5] = {};
    bool m_choosing = true;
};

} // namespace Entry
