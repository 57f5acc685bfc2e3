#pragma once

#include "entry/entryform_description.h"

#include <QValidator>

class QLineEdit;

namespace Entry {

// Keeps a numeric field to the keys its filter accepts. A rejected key is simply not inserted; text that
// arrives in one piece (pasted, dropped, composed) is taken character by character through the same rule,
// as if typed, and the characters the rule rejects are left out. Deleting is always allowed.
class NumericFilter : public QValidator {
    Q_OBJECT
public:
    NumericFilter(Filter filter, QLineEdit *field);

    // Whether a typed character is accepted into a field whose text is currentText.
    static bool accepts(Filter filter, QChar typed, const QString &currentText);
    // The characters of inserted that the rule accepts, typed one after another between before and after.
    static QString acceptedPart(Filter filter, const QString &before, const QString &inserted, const QString &after);

    State validate(QString &input, int &pos) const override;

    // Sets a field's text from the program (a stored value, a computed amount), past the filter.
    static void setTextUnfiltered(QLineEdit *field, const QString &text);

private:
    Filter m_filter;
    QString m_last; // the field's text before the change being validated
    bool m_suspended = false;
};

} // namespace Entry
