#pragma once

// What the entry form tests share: writing a stored record directly and typing into a form's field.
#include "data/kinds.h"
#include "entry/entryform.h"
#include "testdatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace EntryTest {

// Stores a whole record of the kind, every column in table order, past the forms.
inline void insertRow(TestDatabase &db, Kind kind, const QVariantList &row)
{
    db.exec(Kinds::info(kind).insertRow, row);
}

// Sets a field's text the way typing or pasting would reach it (key filters apply).
inline void put(Entry::EntryForm &form, const QString &name, const QString &text)
{
    QWidget *w = form.field(name);
    QVERIFY2(w, qPrintable(name));
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setEditText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        memo->setPlainText(text);
}

// Several fields at once: name, text, name, text, …
inline void putAll(Entry::EntryForm &form, const QStringList &namesAndTexts)
{
    for (int i = 0; i + 1 < namesAndTexts.size(); i += 2)
        put(form, namesAndTexts[i], namesAndTexts[i + 1]);
}

} // namespace EntryTest
