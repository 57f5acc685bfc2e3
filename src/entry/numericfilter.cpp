#include "entry/numericfilter.h"

#include <QApplication>
#include <QLineEdit>

namespace Entry {

NumericFilter::NumericFilter(Filter filter, QLineEdit *field)
    : QValidator(field)
    , m_filter(filter)
    , m_last(field->text())
{
    connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { m_last = text; });
    field->setValidator(this);
}

bool NumericFilter::accepts(Filter filter, QChar typed, const QString &currentText)
{
    if (typed.isDigit() && typed.unicode() < 128)
        return true;
    if (filter == Filter::Decimal && typed == QLatin1Char('.')) {
        const QString trimmed = currentText.trimmed();
        return !trimmed.isEmpty() && !trimmed.contains(QLatin1Char('.'));
    }
    return false;
}

QString NumericFilter::acceptedPart(Filter filter, const QString &before, const QString &inserted,
                                    const QString &after)
{
    QString accepted;
    for (QChar c : inserted)
        if (accepts(filter, c, before + accepted + after))
            accepted += c;
    return accepted;
}

QValidator::State NumericFilter::validate(QString &input, int &) const
{
    if (m_suspended || m_filter == Filter::None)
        return Acceptable;
    // What changed against the text before: a common beginning, a common end, and the part in between
    // that is new.
    const QString &old = m_last;
    qsizetype prefix = 0;
    const qsizetype shorter = qMin(old.size(), input.size());
    while (prefix < shorter && old[prefix] == input[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == input[input.size() - 1 - suffix])
        ++suffix;
    const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
    if (inserted.isEmpty())
        return Acceptable;
    const QString before = input.left(prefix);
    const QString after = input.right(suffix);
    const QString accepted = acceptedPart(m_filter, before, inserted, after);
    if (accepted.size() == inserted.size())
        return Acceptable;
    // A rejected key is simply not inserted. Text that cannot go in whole ("3.5" into a count, a second
    // point) is refused whole rather than stored as another number: the field takes it back.
    if (inserted.size() > 1)
        QApplication::beep();
    return Invalid;
}

WholeCharacters::WholeCharacters(QLineEdit *field)
    : QValidator(field)
{
    field->setValidator(this);
}

QValidator::State WholeCharacters::validate(QString &input, int &pos) const
{
    // A field's length limit cuts what is typed or pasted by UTF-16 units: a character cut in half is
    // dropped whole.
    for (qsizetype i = input.size() - 1; i >= 0; --i) {
        const QChar c = input[i];
        const bool lone = (c.isHighSurrogate() && (i + 1 >= input.size() || !input[i + 1].isLowSurrogate()))
                          || (c.isLowSurrogate() && (i == 0 || !input[i - 1].isHighSurrogate()));
        if (lone) {
            input.remove(i, 1);
            if (pos > i)
                --pos;
        }
    }
    return Acceptable;
}

void NumericFilter::setTextUnfiltered(QLineEdit *field, const QString &text)
{
    auto *filter = qobject_cast<NumericFilter *>(const_cast<QValidator *>(field->validator()));
    if (filter)
        filter->m_suspended = true;
    // A stored value may be longer than the field lets the user type ("1,234,567.25" in a field of 10):
    // it is shown whole, so that saving it unchanged stores it whole.
    QVariant designLength = field->property("designMaxLength");
    if (!designLength.isValid()) {
        designLength = field->maxLength();
        field->setProperty("designMaxLength", designLength);
    }
    const int wanted = qMax(designLength.toInt(), int(text.size()));
    if (field->maxLength() != wanted)
        field->setMaxLength(wanted);
    field->setText(text);
    if (filter) {
        filter->m_suspended = false;
        filter->m_last = field->text();
    }
}

} // namespace Entry
