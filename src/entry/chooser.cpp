/*
 * Builds a frame of five editable drop-down boxes for picking a record and showing its details.
 * loadNames runs the description's names query, lists one entry per record with its ID as item
 * data and its bare name under NameRole, and shows the first record. showDetails runs the details
 * query for the chosen ID and fills elements 0, 2, 3 and 4. m_loaded records which entry those
 * details belong to. isChosen is true only while element 1 still shows that entry's exact text,
 * and typing is matched back to an entry through takeTypedName. makeReadOnly switches to modify
 * mode, where no choice loads details and showValue fills the elements directly.
 */
#include "entry/chooser.h"

#include "data/gateway.h"
#include "data/nameorder.h"
#include "entry/values.h"
#include "shell/uiservices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>

namespace Entry {

// Element 0 holds the ID and stays hidden; elements 1 to 4 each get a label buddy and a place in
// the grid.
Chooser::Chooser(const ChooserDescription &description, int columns, QWidget *parent)
    : QGroupBox(description.title, parent)
    , m_description(description)
{
    auto *grid = new QGridLayout(this);
    for (int i = 0; i < 5; ++i) {
        auto *box = new QComboBox(this);
        box->setObjectName(description.arrayName + QLatin1Char('_') + QString::number(i));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(140);
        m_elements[i] = box;
    }
    m_elements[0]->hide();
    m_elements[0]->setAccessibleName(description.idName);
    // One field to a row: name, 2, 3, 4. Two to a row: name and element 3, then element 2 and element 4.
    static const int onePerRow[5][2] = {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
    // Each pair is a row and a field column; the field column is doubled because each field takes
    // a label column and a box column.
    static const int twoPerRow[5][2] = {{0, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 1; i < 5; ++i) {
        auto *label = new QLabel(description.labels[i], this);
        label->setObjectName(QStringLiteral("lbl") + m_elements[i]->objectName());
        label->setBuddy(m_elements[i]);
        const int *place = columns == 2 ? twoPerRow[i] : onePerRow[i];
        grid->addWidget(label, place[0], place[1] * 2);
        grid->addWidget(m_elements[i], place[0], place[1] * 2 + 1);
    }
    // activated fires only for a pick from the list; in modify mode a pick loads nothing.
    connect(m_elements[1], &QComboBox::activated, this, [this] {
        if (m_choosing)
            showDetails();
    });
    // Text typed into the name box is matched to an entry when editing finishes.
    connect(m_elements[1]->lineEdit(), &QLineEdit::editingFinished, this, &Chooser::takeTypedName);
}

// Query column 0 is the ID, 1 the name, and 2 and 3 the details that tell records of one name
// apart.
bool Chooser::loadNames()
{
    const auto records = Module1::ExecuteSQL(m_description.namesQuery);
    if (!records)
        return false;
    if (records->RecordCount() == 0) {
        Ui::message(window(), m_description.noRecordsMessage, Ui::Icon::Exclamation);
        return false;
    }
    // One entry per record, carrying its ID. A name that several records share is followed by what tells
    // them apart (variety and planting date, maker and purchase date).
    QHash<QString, int> uses;
    QList<int> rows;
    for (int row = 0; row < records->RecordCount(); ++row) {
        // Names are counted trimmed, the same way the entries are built below.
        ++uses[displayText(records->value(row, 1)).trimmed()];
        rows << row;
    }
    // By pinyin, records of one name in the query's order of the columns that tell them apart.
    NameOrder::sort(rows, [&records](int row) { return displayText(records->value(row, 1)).trimmed(); });
    m_elements[1]->clear();
    for (int row : rows) {
        const QString name = displayText(records->value(row, 1)).trimmed();
        QString entry = name;
        // Two records named X become "X（a，b）" from their columns 2 and 3, while a unique name
        // stays bare.
        if (uses.value(name) > 1)
            entry += QStringLiteral("（%1，%2）")
                         .arg(displayText(records->value(row, 2)).trimmed(),
                              displayText(records->value(row, 3)).trimmed());
        m_elements[1]->addItem(entry, records->value(row, 0));
        // The bare name is kept under NameRole so that text(1) and typed-name matching can ignore
        // the suffix.
        m_elements[1]->setItemData(m_elements[1]->count() - 1, name, NameRole);
    }
    // The name box is wide enough for the longest entry, so that a name with its details shows whole.
    int widest = 0;
    for (int i = 0; i < m_elements[1]->count(); ++i)
        widest = qMax(widest, m_elements[1]->fontMetrics().horizontalAdvance(m_elements[1]->itemText(i)));
    // The widest entry's pixel width plus 48, never under the 140 every box gets.
    m_elements[1]->setMinimumWidth(qMax(140, widest + 48));
    m_elements[1]->setCurrentIndex(0);
    showDetails();
    return true;
}

// Re-enables the name box, then always clears the details first, so a failed or empty look-up
// leaves none shown.
void Chooser::showDetails()
{
    m_elements[1]->setEnabled(true);
    clearDetails();
    const int chosen = m_elements[1]->currentIndex();
    // With no entry chosen, the details stay cleared and no signal is sent.
    if (chosen < 0)
        return;
    const auto details = Module1::ExecuteSQL(m_description.detailsQuery, {m_elements[1]->itemData(chosen)});
    // A failed query also sends no signal.
    if (!details)
        return;
    if (details->RecordCount() == 0) {
        Ui::message(window(), m_description.noDetailsMessage, Ui::Icon::Exclamation);
        emit detailsLoaded(false);
        return;
    }
    for (int i : {0, 2, 3, 4}) {
        // Details row column i goes to element i, with the description's unit appended as text.
        m_elements[i]->addItem(displayText(details->value(0, i)) + m_description.units[i]);
        m_elements[i]->setCurrentIndex(0);
    }
    // Marks whose details are shown; isChosen compares against it.
    m_loaded = chosen;
    emit detailsLoaded(true);
}

void Chooser::clearDetails()
{
    // Disables and empties the detail elements without emitting detailsLoaded.
    m_loaded = -1;
    for (int i : {0, 2, 3, 4}) {
        m_elements[i]->setEnabled(false);
        m_elements[i]->clear();
    }
}

void Chooser::takeTypedName()
{
    // Nothing to match in modify mode, or when the shown text already is the loaded entry.
    if (!m_choosing || isChosen())
        return;
    const QString typed = m_elements[1]->currentText().trimmed();
    // The entry as listed, or a bare name that only one record has.
    int match = m_elements[1]->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (match < 0) {
        // Searching for at most two hits is enough: exactly one hit means only one record has this
        // bare name.
        const QModelIndexList named = m_elements[1]->model()->match(
            m_elements[1]->model()->index(0, 0), NameRole, typed, 2, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (named.size() == 1)
            match = named.first().row();
    }
    if (match < 0) {
        clearDetails(); // nothing listed has this name: no details stand beside it
        return;
    }
    m_elements[1]->setCurrentIndex(match);
    showDetails();
}

bool Chooser::choose(const QString &recordId)
{
    if (!m_choosing)
        return false;
    const int at = m_elements[1]->findData(recordId.trimmed());
    if (at < 0)
        return false;
    m_elements[1]->setCurrentIndex(at);
    showDetails();
    // False when the details look-up found nothing or failed.
    return isChosen();
}

void Chooser::clearChoice()
{
    m_elements[1]->setCurrentIndex(-1);
    m_elements[1]->setEditText(QString());
    clearDetails();
    emit detailsLoaded(false);
}

bool Chooser::isChosen() const
{
    if (!m_choosing)
        return true; // modify mode: the stored values stand
    // All three must hold: details are loaded, the same entry is still current, and its text has
    // not been edited since.
    return m_loaded >= 0 && m_elements[1]->currentIndex() == m_loaded
           && m_elements[1]->currentText() == m_elements[1]->itemText(m_loaded);
}

QString Chooser::text(int index) const
{
    // The bare name only for a proper choice; otherwise whatever text the box shows.
    if (index == 1 && m_choosing && isChosen())
        return m_elements[1]->itemData(m_loaded, NameRole).toString();
    return m_elements[index]->currentText();
}

void Chooser::makeReadOnly()
{
    m_choosing = false;
    // Element 0 is skipped because it is hidden and never shown to be edited.
    for (int i = 1; i < 5; ++i)
        m_elements[i]->lineEdit()->setReadOnly(true);
}

void Chooser::showValue(int index, const QString &value)
{
    // Replaces the element's list with the single value, shown as current.
    m_elements[index]->clear();
    m_elements[index]->addItem(value);
    m_elements[index]->setCurrentIndex(0);
}

} // namespace Entry
