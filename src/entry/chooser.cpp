#include "entry/chooser.h"

#include "data/gateway.h"
#include "entry/values.h"
#include "shell/uiservices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace Entry {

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
    static const int twoPerRow[5][2] = {{0, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 1; i < 5; ++i) {
        auto *label = new QLabel(description.labels[i], this);
        label->setObjectName(QStringLiteral("lbl") + m_elements[i]->objectName());
        label->setBuddy(m_elements[i]);
        const int *place = columns == 2 ? twoPerRow[i] : onePerRow[i];
        grid->addWidget(label, place[0], place[1] * 2);
        grid->addWidget(m_elements[i], place[0], place[1] * 2 + 1);
    }
    connect(m_elements[1], &QComboBox::activated, this, [this] {
        if (m_choosing)
            showDetails();
    });
}

bool Chooser::loadNames()
{
    const auto names = Module1::ExecuteSQL(m_description.namesQuery);
    if (!names)
        return false;
    if (names->RecordCount() == 0) {
        Ui::message(window(), m_description.noRecordsMessage, Ui::Icon::Exclamation);
        return false;
    }
    m_elements[1]->clear();
    for (int row = 0; row < names->RecordCount(); ++row)
        m_elements[1]->addItem(displayText(names->value(row, 0)).trimmed());
    m_elements[1]->setCurrentIndex(0);
    showDetails();
    return true;
}

void Chooser::showDetails()
{
    m_elements[1]->setEnabled(true);
    for (int i : {0, 2, 3, 4}) {
        m_elements[i]->setEnabled(false);
        m_elements[i]->clear();
    }
    const auto details = Module1::ExecuteSQL(m_description.detailsQuery, {m_elements[1]->currentText().trimmed()});
    if (!details)
        return;
    if (details->RecordCount() == 0) {
        Ui::message(window(), m_description.noDetailsMessage, Ui::Icon::Exclamation);
        emit detailsLoaded(false);
        return;
    }
    for (int row = 0; row < details->RecordCount(); ++row)
        for (int i : {0, 2, 3, 4})
            m_elements[i]->addItem(displayText(details->value(row, i)) + m_description.units[i]);
    for (int i : {0, 2, 3, 4})
        m_elements[i]->setCurrentIndex(0);
    emit detailsLoaded(true);
}

void Chooser::makeReadOnly()
{
    m_choosing = false;
    for (int i = 1; i < 5; ++i)
        m_elements[i]->lineEdit()->setReadOnly(true);
}

void Chooser::showValue(int index, const QString &value)
{
    m_elements[index]->clear();
    m_elements[index]->addItem(value);
    m_elements[index]->setCurrentIndex(0);
}

} // namespace Entry
