#pragma once

#include "entry/entryform_description.h"

#include <QValidator>

class QLineEdit;

namespace Entry {

// Keeps a numeric field to the keys its filter accepts. A rejected key is simply not inserted; text that
// arrives in one piece (pasted, dropped, composed) goes in only when the rule accepts each of its
// characters typed one after another, otherwise the field stays as it was and beeps. Deleting is always
// allowed.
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

// Keeps a text field's characters whole: where the field's length limit cut a character in two (an emoji
// as the twentieth of twenty), the half is dropped.
class WholeCharacters : public QValidator {
    Q_OBJECT
public:
    explicit WholeCharacters(QLineEdit *field);
    State validate(QString &input, int &pos) const override;
};

} // namespace Entry
