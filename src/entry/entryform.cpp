/*
 * Builds and runs an add-or-modify dialog for one record kind, entirely from its entry-form
 * description. build lays out the optional plot and material choosers, the work frame of fields,
 * the buttons and any extra actions registered for the kind, and wires amount recomputation. In
 * modify mode, loadForModifying reads the session's record and fills m_stored with each field's
 * stored value and shown text. A field still showing that text saves the stored value and is not
 * judged again. save runs validate, rowValues, the duplicate and safety checks, the EntryWrite
 * call and the RecordNotices signals, in that order. done resets the session's entry mode for the
 * kind whenever the dialog closes.
 */
#include "entry/entryform.h"

#include "entry/historydialog.h"
#include "entry/safetychecks.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/lots.h"
#include "data/numbers.h"
#include "data/recordnotices.h"
#include "data/schema.h"
#include "entry/chooser.h"
#include "entry/numericfilter.h"
#include "entry/values.h"
#include "shell/frmdate.h"
#include "shell/module1.h"
#include "shell/session.h"
#include "shell/uiservices.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace Entry {
namespace {

// Twip offsets become pixels by integer division: 70 twips give 4 pixels, 1050 give 70.
constexpr int TwipsPerPixel = 15;

// A date field: a drop-down box with an empty list. Its list never opens; getting the focus opens the date
// picker instead.
class DateBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // An empty override, so the box's own list never opens.
    void showPopup() override {}
};

// A drop-down field whose text can be typed, whose list typing does not grow.
QComboBox *editable(QComboBox *combo)
{
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(140);
    return combo;
}

// Chooser elements take names from the chooser's array name, an underscore and the element index;
// names starting with Combo are routed to a chooser.
bool isChooserElement(const QString &name)
{
    return name.startsWith(QLatin1String("Combo"));
}

// The amount a rule computes from its factors' values, the one way the field shows it and a save stores it.
template <typename ValueOf>
double amountOf(const AmountRule &rule, const ValueOf &value)
{
    // The cents rule goes through Numbers::moneyProducts. Otherwise the amount is A×B, plus C×D
    // when C is named: 3 × 2.5 plus 4 × 1 gives 11.5.
    if (rule.inCents)
        return Numbers::moneyProducts(value(rule.factorA), value(rule.factorB), value(rule.factorC),
                                      value(rule.factorD));
    double amount = value(rule.factorA) * value(rule.factorB);
    if (!rule.factorC.isEmpty())
        amount += value(rule.factorC) * value(rule.factorD);
    return amount;
}

// Registrations in call order, shared by every form; a form sees only actions added before it was
// built.
QList<std::pair<Kind, FormAction>> &formActions()
{
    static QList<std::pair<Kind, FormAction>> actions;
    return actions;
}

} // namespace

void addFormAction(Kind kind, const FormAction &action)
{
    formActions().append({kind, action});
}

// Entry mode 2 in the session selects modify mode; any other value adds.
EntryForm::EntryForm(Kind kind, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_description(description(kind))
    , m_info(Kinds::info(kind))
    , m_modifying(session().entryMode(kind) == 2)
{
    setObjectName(m_info.entryForm);
    setWindowTitle(m_info.baseCaption);
    // The widgets must exist before either load fills them.
    build();
    if (m_modifying)
        loadForModifying();
    else
        loadForAdding();
}

void EntryForm::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    int frameNumber = 0;
    // Frames are numbered in creation order: plot, material if present, then the work frame.
    auto nameFrame = [&frameNumber](QWidget *frame) {
        frame->setObjectName(QStringLiteral("Frame") + QString::number(++frameNumber));
    };

    // Plot and material choosers above the work frame.
    if (m_description.plot) {
        auto *top = new QHBoxLayout;
        m_plot = new Chooser(*m_description.plot, m_description.plotFrame == PlotFrame::Across ? 2 : 1, this);
        nameFrame(m_plot);
        top->addWidget(m_plot);
        if (m_description.material) {
            m_material = new Chooser(*m_description.material, 1, this);
            nameFrame(m_material);
            top->addWidget(m_material);
        }
        layout->addLayout(top);
        // Chooser elements go into m_fields under their object names, so field() and fieldText
        // reach them by name.
        for (Chooser *chooser : {m_plot, m_material}) {
            if (!chooser)
                continue;
            for (int i = 0; i < 5; ++i)
                m_fields.insert(chooser->element(i)->objectName(), chooser->element(i));
        }
        connect(m_plot, &Chooser::detailsLoaded, this, [this](bool found) {
            m_plotFound = found;
            updateSaveButton();
            // A harvest takes the plot's variety, which the user may then change (a grafted plot).
            if (found && !m_modifying && !m_description.plotVarietyField.isEmpty())
                setFieldText(m_description.plotVarietyField, m_plot->text(2));
            // The lot list is refilled on every detail load, found or not; without a found plot it
            // offers only the usual items.
            if (!m_modifying && !m_description.plotLotsField.isEmpty())
                for (const FieldDescription &f : m_description.fields)
                    if (f.name == m_description.plotLotsField)
                        fillChoice(f);
        });
        if (m_material)
            connect(m_material, &Chooser::detailsLoaded, this, [this](bool found) {
                m_materialFound = found;
                updateSaveButton();
            });
    }

    auto *work = new QGroupBox(m_description.workFrameTitle, this);
    nameFrame(work);
    auto *grid = new QGridLayout(work);
    for (const FieldDescription &f : m_description.fields) {
        QWidget *w = makeField(f, work);
        // A hidden field is still registered in m_fields and saved, but gets no label or grid
        // place.
        if (f.hidden) {
            w->hide();
            w->setAccessibleName(f.label);
            continue;
        }
        auto *label = new QLabel(f.label, work);
        label->setObjectName(QStringLiteral("lbl") + f.name);
        label->setBuddy(w);
        // Left fields use grid columns 0 to 2 and right fields 3 to 5; a full-width field spans
        // five columns from its start.
        const int column = f.place == Place::Right ? 3 : 0;
        grid->addWidget(label, f.row, column, f.type == FieldType::Memo ? Qt::AlignTop : Qt::Alignment());
        grid->addWidget(w, f.row, column + 1, 1, f.place == Place::Full ? 5 : 1);
        if (!f.unit.isEmpty()) {
            auto *unit = new QLabel(f.unit, work);
            unit->setObjectName(QStringLiteral("lblUnit") + f.name);
            grid->addWidget(unit, f.row, column + 2);
        }
    }
    grid->setColumnMinimumWidth(2, 36);
    grid->setColumnMinimumWidth(5, 36);
    layout->addWidget(work);

    txtID = new QLineEdit(this);
    txtID->setObjectName(QStringLiteral("txtID"));
    txtID->setAccessibleName(QStringLiteral("记录编号"));
    txtID->hide();
    m_fields.insert(txtID->objectName(), txtID);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CmdDel = new QPushButton(QStringLiteral("删除(&D)"), this);
    CmdSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    CmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    CmdDel->setObjectName(QStringLiteral("CmdDel"));
    CmdSave->setObjectName(QStringLiteral("CmdSave"));
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdHistory = new QPushButton(QStringLiteral("历史(&H)"), this);
    CmdHistory->setObjectName(QStringLiteral("CmdHistory"));
    CmdHistory->setEnabled(false); // a record being modified has a history
    QList<QPushButton *> all{CmdDel, CmdSave, CmdCancel, CmdHistory};
    // Only actions registered for this form's kind become buttons.
    for (const auto &[actionKind, action] : std::as_const(formActions())) {
        if (actionKind != kind())
            continue;
        auto *b = new QPushButton(action.caption, this);
        b->setObjectName(action.objectName);
        b->setEnabled(false); // a stored record is needed
        m_actionButtons << b;
        all << b;
        const auto run = action.run;
        connect(b, &QPushButton::clicked, this, [this, run] {
            const QString id = txtID->text().trimmed();
            // An action runs only on a stored record in modify mode, with that record's ID.
            if (m_modifying && !id.isEmpty())
                run(this, id);
        });
    }
    for (QPushButton *b : all) {
        b->setAutoDefault(false); // no button is the default button
        b->setMinimumWidth(90);
        buttons->addWidget(b);
        buttons->addSpacing(12);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(CmdSave, &QPushButton::clicked, this, &EntryForm::save);
    connect(CmdDel, &QPushButton::clicked, this, &EntryForm::deleteRecord);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject); // Esc presses it too
    connect(CmdHistory, &QPushButton::clicked, this, &EntryForm::showHistory);

    if (m_description.amount) {
        const AmountRule &rule = *m_description.amount;
        // Only line-edit factors drive recomputation; an unnamed factor is skipped.
        for (const QString &factor : {rule.factorA, rule.factorB, rule.factorC, rule.factorD}) {
            if (factor.isEmpty())
                continue;
            auto *line = qobject_cast<QLineEdit *>(field(factor));
            if (!line)
                continue; // a chooser's price does not recompute when another material is chosen
            // The last text seen for each factor; a signal carrying the same text recomputes
            // nothing.
            m_factorTexts.insert(factor, line->text());
            connect(line, &QLineEdit::textChanged, this, [this, factor](const QString &text) {
                if (m_factorTexts.value(factor) == text)
                    return;
                m_factorTexts.insert(factor, text);
                if (!m_emptying) // emptied fields leave the amount empty, not a computed 0
                    recomputeAmount();
            });
        }
        // A fixed amount follows the prices of the record chosen too.
        if (rule.fixed)
            for (Chooser *chooser : {m_plot, m_material})
                if (chooser)
                    connect(chooser, &Chooser::detailsLoaded, this, [this](bool found) {
                        if (found && !m_emptying)
                            recomputeAmount();
                    });
    }
}

QWidget *EntryForm::makeField(const FieldDescription &f, QWidget *frame)
{
    QWidget *w = nullptr;
    switch (f.type) {
    case FieldType::Line: {
        auto *line = new QLineEdit(frame);
        if (f.maxLength > 0)
            line->setMaxLength(f.maxLength);
        if (f.rightAligned)
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The filter is parented to the line edit, which owns it; non-numeric lines get
        // WholeCharacters instead.
        if (f.filter != Filter::None)
            new NumericFilter(f.filter, line);
        else
            new WholeCharacters(line);
        line->setMinimumWidth(f.place == Place::Full ? 380 : 140);
        line->setPlaceholderText(f.placeholder);
        if (f.readOnly) {
            line->setReadOnly(true);
            // With click focus only, Tab passes over a read-only field.
            line->setFocusPolicy(Qt::ClickFocus);
        }
        w = line;
        break;
    }
    case FieldType::Choice: {
        auto *combo = editable(new QComboBox(frame));
        if (f.maxLength > 0)
            combo->lineEdit()->setMaxLength(f.maxLength);
        w = combo;
        break;
    }
    case FieldType::KindList: {
        auto *combo = editable(new QComboBox(frame));
        combo->addItems(m_info.kindList);
        combo->setCurrentIndex(0);
        w = combo;
        break;
    }
    case FieldType::Date: {
        auto *combo = editable(new DateBox(frame));
        combo->installEventFilter(this);
        // The neighbour field's name is kept for the date picker opened from this box.
        m_neighbours.insert(combo, f.neighbour);
        w = combo;
        break;
    }
    case FieldType::Memo: {
        auto *memo = new QPlainTextEdit(frame);
        memo->setTabChangesFocus(true);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setFixedHeight(72);
        const int maxLength = f.maxLength;
        connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxLength] {
            // characterCount counts a final paragraph separator, hence the minus one. Longer text
            // is cut back to the part leftWhole keeps for maxLength and the rest is removed.
            if (memo->document()->characterCount() - 1 <= maxLength)
                return;
            QTextCursor cursor(memo->document());
            cursor.setPosition(int(leftWhole(memo->toPlainText(), maxLength).size()));
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        });
        w = memo;
        break;
    }
    }
    w->setObjectName(f.name);
    if (f.enterMovesOn)
        Module1::installEnterToTab(w);
    m_fields.insert(f.name, w);
    return w;
}

Chooser *EntryForm::chooserOf(const QString &name) const
{
    if (!isChooserElement(name))
        return nullptr;
    // Combo1 elements belong to the plot chooser and any other Combo element to the material
    // chooser, which may be absent.
    return name.startsWith(QLatin1String("Combo1")) ? m_plot : m_material;
}

QString EntryForm::fieldText(const QString &name) const
{
    if (Chooser *chooser = chooserOf(name))
        return chooser->text(name.right(1).toInt());
    QWidget *w = field(name);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return memo->toPlainText();
    // An unknown name or an unhandled widget type gives empty text.
    return {};
}

bool EntryForm::chooseRecord(const QString &chooserName, const QString &recordId)
{
    Chooser *chooser = chooserName == QLatin1String("Combo1") ? m_plot
                       : chooserName == QLatin1String("Combo2") ? m_material
                                                                : nullptr;
    // Modify mode never changes a chooser's choice.
    return chooser && !m_modifying && chooser->choose(recordId);
}

void EntryForm::setFieldText(const QString &name, const QString &text)
{
    QWidget *w = field(name);
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        // Set only when the text differs, and past the key filter so that stored forms such as
        // grouped numbers show as they are.
        if (line->text() != text)
            NumericFilter::setTextUnfiltered(line, text);
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (Chooser *owner = chooserOf(name)) {
            owner->showValue(name.right(1).toInt(), text);
        } else {
            // An unlisted value leaves no item current but still shows the text.
            combo->setCurrentIndex(text.isEmpty() ? -1 : combo->findText(text));
            combo->setEditText(text);
        }
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
        memo->setPlainText(text);
    }
}

void EntryForm::loadForAdding()
{
    if (m_plot) {
        // A chooser with no records, or a failed look-up, disables save and delete and skips the
        // rest of the set-up, including the caption.
        if (!m_plot->loadNames() || (m_material && !m_material->loadNames())) {
            CmdSave->setEnabled(false);
            CmdDel->setEnabled(false);
            return;
        }
    }
    // A new record has nothing to delete.
    CmdDel->setEnabled(false);
    fillChoices();
    showInitialValues();
    setWindowTitle(m_info.baseCaption + QStringLiteral("添加"));
}

void EntryForm::showInitialValues()
{
    for (const FieldDescription &f : m_description.fields)
        if (!f.initial.isEmpty())
            setFieldText(f.name, f.initial);
}

// The choice fields offer their usual items, then every other value their column holds.
void EntryForm::fillChoices()
{
    for (const FieldDescription &f : m_description.fields)
        if (f.type == FieldType::Choice)
            fillChoice(f);
}

// Rebuilds one choice list and puts the text already typed back afterwards.
void EntryForm::fillChoice(const FieldDescription &f)
{
    auto *combo = qobject_cast<QComboBox *>(field(f.name));
    const QString typed = combo->currentText();
    QStringList items = f.items;
    if (f.name == m_description.plotLotsField) {
        // The lots of the plot chosen, newest first: the codes used on other plots are no help here.
        const QString plotId = m_plot && m_plotFound && !m_modifying ? m_plot->text(0).trimmed() : QString();
        if (!plotId.isEmpty()) {
            const auto lots = Module1::ExecuteSQL(
                QStringLiteral("select cscode from csb where csydid=? order by csdate desc, cscode desc limit 100"),
                {plotId});
            for (int r = 0; lots && r < lots->RecordCount(); ++r)
                if (const QString code = lots->text(r, 0).trimmed(); !code.isEmpty() && !items.contains(code))
                    items << code;
        }
    } else {
        for (const ColumnSource &source : m_description.columns) {
            if (source.widget != f.name)
                continue;
            // The column and table names come from the description, not from typed text.
            const auto stored = Module1::ExecuteSQL(QStringLiteral("select distinct %1 from %2 order by %1")
                                                        .arg(source.column.name, m_info.table));
            for (int r = 0; stored && r < stored->RecordCount(); ++r) {
                const QString value = stored->text(r, 0).trimmed();
                // Stored values already among the usual items, ignoring case, are not added twice.
                if (!value.isEmpty() && !items.contains(value, Qt::CaseInsensitive))
                    items << value;
            }
        }
    }
    combo->clear();
    combo->addItems(items);
    // No item is made current, so the typed text stays as it was.
    combo->setCurrentIndex(-1);
    combo->setEditText(typed);
}

void EntryForm::loadForModifying()
{
    for (Chooser *chooser : {m_plot, m_material})
        if (chooser)
            chooser->makeReadOnly();
    // The record's ID is the session's entry text for the kind.
    const auto record = Module1::ExecuteSQL(m_info.selectById, {session().entrySQL(kind()).trimmed()});
    // A failed look-up leaves the form empty, with its caption unchanged.
    if (!record)
        return;
    if (record->RecordCount() == 0) {
        // A record gone meanwhile either disables save and delete or leaves the form open under
        // the modify caption, as the description chooses.
        if (m_description.vanishedDisablesButtons) {
            CmdSave->setEnabled(false);
            CmdDel->setEnabled(false);
        } else {
            setWindowTitle(m_info.baseCaption + QStringLiteral("修改"));
        }
        return;
    }
    if (!m_description.nameField.isEmpty())
        if (auto *name = qobject_cast<QLineEdit *>(field(m_description.nameField)))
            name->setReadOnly(true);
    // Column 0 of the record is its ID.
    txtID->setText(record->text(0, 0));
    CmdHistory->setEnabled(true);
    for (QPushButton *b : std::as_const(m_actionButtons))
        b->setEnabled(true);
    fillChoices();
    // Columns in table order: quantity and price come before the amount, so the stored amount replaces the
    // one computed while they were filled.
    for (const ColumnSource &source : m_description.columns) {
        const QVariant value = record->value(0, source.column.position);
        setFieldText(source.widget, source.grouped ? Numbers::toGroupedTwoDecimals(value.toDouble())
                                                   : displayText(value).trimmed());
    }
    // What each field showed, after every field is filled (the amount was recomputed on the way): a field
    // that still shows it saves the stored value, not the value read back from the rounded text.
    for (const ColumnSource &source : m_description.columns)
        m_stored.insert(source.widget, {record->value(0, source.column.position), fieldText(source.widget)});
    setWindowTitle(m_info.baseCaption + QStringLiteral("修改"));
}

void EntryForm::updateSaveButton()
{
    // Save needs the plot's details, and the material's when there is a material chooser.
    CmdSave->setEnabled(m_plotFound && (!m_material || m_materialFound));
}

void EntryForm::recomputeAmount()
{
    const AmountRule &rule = *m_description.amount;
    const auto value = [this](const QString &name) {
        // Each factor contributes its text's leading number; an unnamed factor counts as 0.
        return name.isEmpty() ? 0.0 : Numbers::leadingNumber(fieldText(name));
    };
    setFieldText(rule.target, Numbers::toText(amountOf(rule, value)));
}

// Works on the row about to be stored, using the values already converted for each column.
void EntryForm::computeFixedAmount(QVariantList &row) const
{
    if (!m_description.amount || !m_description.amount->fixed)
        return;
    const AmountRule &rule = *m_description.amount;
    const auto position = [this](const QString &widget) {
        for (const ColumnSource &source : m_description.columns)
            if (source.widget == widget)
                return source.column.position;
        return -1;
    };
    // A record whose quantities and prices are left as they were keeps the amount it has, whatever its
    // field was made to show.
    bool changed = false;
    for (const QString &factor : {rule.factorA, rule.factorB, rule.factorC, rule.factorD})
        changed = changed || (!factor.isEmpty() && !untouched(factor, fieldText(factor)));
    if (const auto stored = m_stored.constFind(rule.target); !changed && stored != m_stored.cend()) {
        if (const int at = position(rule.target); at >= 0)
            row[at] = stored->value;
        return;
    }
    const auto value = [&](const QString &widget) {
        const int at = position(widget);
        // A factor without a column counts as 0.
        return at < 0 ? 0.0 : row.at(at).toDouble();
    };
    if (const int at = position(rule.target); at >= 0)
        row[at] = amountOf(rule, value);
}

QVariantList EntryForm::rowValues() const
{
    QVariantList row;
    row.reserve(m_info.columns.size());
    // The ID column starts empty; modify passes the ID to the write separately.
    row.append(QString());
    // The sources name every column after the ID once, in table order (checked with the description).
    for (const ColumnSource &source : m_description.columns) {
        const QString text = fieldText(source.widget);
        const auto stored = m_stored.constFind(source.widget);
        if (stored != m_stored.cend() && stored->shown == text) {
            // Untouched: the stored value as it was (a date still in the one stored form).
            const Schema::ColumnType type = Schema::table(m_info.table).columns.at(source.column.position).type;
            const bool isDate = type == Schema::ColumnType::Date || type == Schema::ColumnType::DateText;
            // A stored date is passed through columnValue again so that it is written in the
            // column's single form.
            row.append(isDate && !stored->value.isNull()
                           ? columnValue(m_info.table, source.column.position, stored->value.toString())
                           : stored->value);
            continue;
        }
        row.append(columnValue(m_info.table, source.column.position, text, source.grouped));
    }
    // Runs last, once every factor's value is in the row.
    computeFixedAmount(row);
    return row;
}

void EntryForm::setFocusTo(const QString &name)
{
    if (QWidget *w = field(name))
        w->setFocus(Qt::OtherFocusReason);
}

// Runs the description's steps in order; the first failure shows its message, focuses its field
// and ends validation.
bool EntryForm::validate()
{
    for (const ValidationStep &step : m_description.validation) {
        const QString text = fieldText(step.field);
        bool failed = false;
        switch (step.check) {
        case Check::Empty: {
            // A chooser's name counts only as one of its listed entries.
            Chooser *chooser = chooserOf(step.field);
            // Typed text is matched to a listed entry first, so a correctly typed name counts as
            // chosen.
            if (chooser)
                chooser->takeTypedName();
            failed = text.isEmpty() || (chooser && !chooser->isChosen());
            if (failed && !step.alsoEmpty.isEmpty())
                failed = fieldText(step.alsoEmpty).trimmed().isEmpty();
            break;
        }
        case Check::NotInItems: {
            if (untouched(step.field, text))
                break;
            const auto f = std::find_if(m_description.fields.cbegin(), m_description.fields.cend(),
                                        [&step](const FieldDescription &d) { return d.name == step.field; });
            // The trimmed text must be one of the field's usual items; a field missing from the
            // description passes.
            failed = f != m_description.fields.cend() && !f->items.contains(text.trimmed());
            break;
        }
        case Check::AboveMaximum:
            // Only numeric text is compared; text that is not a number is left for
            // numbersAreNumbers.
            failed = !untouched(step.field, text) && Numbers::isNumber(text, false, false)
                     && Numbers::leadingNumber(text) > step.maximum;
            break;
        case Check::UnknownLot: {
            if (text.trimmed().isEmpty() || untouched(step.field, text))
                break;
            const auto found = Module1::ExecuteSQL(QStringLiteral("select 1 from csb where cscode=?"), {text.trimmed()});
            // A failed look-up ends validation without a message of its own here.
            if (!found)
                return false;
            failed = found->RecordCount() == 0;
            break;
        }
        case Check::FinerThanCents:
            failed = !untouched(step.field, text) && Numbers::hasMoreDecimals(text, 2);
            break;
        // An empty date passes.
        case Check::NotDate: failed = !text.trimmed().isEmpty() && !Dates::isDate(text); break;
        // Checked even on an untouched value.
        case Check::NotInKindList: failed = !m_info.kindList.contains(text.trimmed()); break;
        case Check::NotPositive: {
            failed = !untouched(step.field, text) && Numbers::isNumber(text, false, false)
                     && Numbers::leadingNumber(text) <= 0;
            break;
        }
        }
        if (failed) {
            Ui::message(this, step.message, step.icon);
            setFocusTo(step.field);
            return false;
        }
    }
    return numbersAreNumbers();
}

// A stored value left as it was is not judged again (a record stored another way, a lot since deleted).
bool EntryForm::untouched(const QString &field, const QString &text) const
{
    const auto stored = m_stored.constFind(field);
    return stored != m_stored.cend() && stored->shown == text;
}

bool EntryForm::numbersAreNumbers()
{
    // The key filters keep letters out of a number field, but text can also be set past them (through
    // the accessibility interface): it is refused here rather than stored as 0.
    for (const FieldDescription &f : m_description.fields) {
        if (f.filter == Filter::None)
            continue;
        const QString text = fieldText(f.name);
        if (untouched(f.name, text))
            continue;
        const auto source = std::find_if(m_description.columns.cbegin(), m_description.columns.cend(),
                                         [&f](const ColumnSource &c) { return c.widget == f.name; });
        const bool grouped = source != m_description.columns.cend() && source->grouped;
        const bool integer = f.filter == Filter::Integer;
        if (Numbers::isNumber(text, integer, grouped))
            continue;
        // The field's label with spaces and colons removed opens the message.
        QString caption = f.label;
        caption.remove(QLatin1Char(' ')).remove(QLatin1Char(':'));
        Ui::message(this, caption + (integer ? QStringLiteral("应输入整数！") : QStringLiteral("应输入数字！")),
                    Ui::Icon::Exclamation);
        setFocusTo(f.name);
        return false;
    }
    return true;
}

EntryWrite EntryForm::writer() const
{
    return EntryWrite(kind(), {session().CurrentUserID, objectName(), session().isAdministrator()});
}

bool EntryForm::storeRecord()
{
    // Cleared on every attempt, so a failed save reports no lot code.
    m_savedCode.clear();
    m_storedCount = 0;
    if (!m_tasks.isEmpty())
        return storePlannedWork();
    if (!validate())
        return false;
    QVariantList row = rowValues();
    EntryWrite write = writer();
    // Found before the safety question, so a duplicate is told at once; checked again with the write.
    // Without a question the check with the write tells it as soon.
    if (!m_modifying && m_description.safety) {
        const std::optional<bool> found = write.isDuplicate(row);
        // The duplicate look-up failed.
        if (!found)
            return false;
        if (*found) {
            refuseDuplicate();
            return false;
        }
    }
    if (m_description.safety) {
        if (!confirmSafety(this, *m_description.safety, row, m_modifying ? txtID->text().trimmed() : QString()))
            return false;
        // The reason typed for a harvest inside a safety interval is shown with the record.
        if (const auto &reason = m_description.safety->harvestReason)
            for (const ColumnSource &source : m_description.columns)
                if (source.column.position == reason->position)
                    setFieldText(source.widget, row.at(reason->position).toString());
    }
    const WriteResult result = m_modifying ? write.modify(row, txtID->text().trimmed()) : write.add(row);
    // The lot code is kept for the success message.
    if (result.outcome == Outcome::Done) {
        m_savedCode = result.lotCode;
        return true;
    }
    // The write's transaction has ended: nobody waits on this computer's message box.
    tellUnwritten(result);
    return false;
}

void EntryForm::tellUnwritten(const WriteResult &result)
{
    switch (result.outcome) {
    case Outcome::NothingTaken:
        // Told as critical: the database would not take a new record.
        Ui::message(this, QStringLiteral("记录没有保存：数据库不接受新的记录。数据库中可能有别的程序加入的设置，"
                                         "请用最近的备份恢复。"),
                    Ui::Icon::Critical);
        break;
    case Outcome::Refused:
        Ui::message(this, result.message, Ui::Icon::Exclamation);
        // A refused lot write puts the cursor on the lot's quantity field.
        if (m_description.lot)
            setFocusTo(m_description.lot->quantityField);
        break;
    case Outcome::Duplicate: refuseDuplicate(); break;
    case Outcome::Done:
    case Outcome::Referenced:
    // Nothing is told here for these outcomes.
    case Outcome::Failed: break;
    }
}

void EntryForm::refuseDuplicate()
{
    Ui::message(this, QStringLiteral("已经存在相同内容的记录！"), Ui::Icon::Exclamation);
    setFocusTo(m_description.duplicateFocus);
}

void EntryForm::save()
{
    if (!storeRecord())
        return;
    // The kind's listeners hear of the write before any message box is shown.
    emit RecordNotices::instance().recordsStored(kind());
    if (!m_tasks.isEmpty()) {
        emit RecordNotices::instance().recordsStored(Kind::JH);
        Ui::message(this,
                    m_storedCount > 1 ? QStringLiteral("保存成功！\n\n已为%1个园地各保存一条%2记录，计划已标记为完成。")
                                            .arg(m_storedCount)
                                            .arg(m_tasks.first().work)
                                      : QStringLiteral("保存成功！\n\n计划已标记为完成。"),
                    Ui::Icon::Exclamation);
        // The work is recorded: nothing is left for this form to do.
        accept();
        // Sent after the form has closed.
        emit RecordNotices::instance().recordsChanged(kind(), RecordNotices::Change::Added, this);
        emit RecordNotices::instance().recordsChanged(Kind::JH, RecordNotices::Change::Background, this);
        return;
    }
    if (m_modifying) {
        Ui::message(this, QStringLiteral("修改成功！"), Ui::Icon::Exclamation);
        accept();
        emit RecordNotices::instance().recordsChanged(kind(), RecordNotices::Change::Modified, this);
        return;
    }
    Ui::message(this,
                m_savedCode.isEmpty() ? QStringLiteral("保存成功！")
                                      : QStringLiteral("保存成功！\n\n批次编号：%1").arg(m_savedCode),
                Ui::Icon::Exclamation);
    // Adding: the fields are emptied and the choice lists refilled, so values just stored appear
    // in them, ready for the next record.
    emptyFields();
    fillChoices();
    setFocusTo(m_description.focusAfterAdd);
    // The form stays open for the next record; a browse form may be shown over it.
    emit RecordNotices::instance().recordsChanged(kind(), RecordNotices::Change::Added, this);
}

void EntryForm::emptyFields()
{
    // While set, factor changes and chooser loads do not recompute the amount, so it stays empty.
    m_emptying = true;
    for (const QString &name : m_description.emptyingOrder)
        setFieldText(name, QString());
    m_emptying = false;
}

void EntryForm::deleteRecord()
{
    // A lot that certificates cover is never deleted: said at once rather than after asking.
    if (m_description.lot) {
        const std::optional<double> certified = Lots::certified(txtID->text().trimmed());
        if (!certified)
            return;
        // Any certified grams block the delete before the question is asked.
        if (Lots::grams(*certified) > 0) {
            Ui::message(this, Lots::certifiedDeleteMessage(*certified), Ui::Icon::Exclamation);
            return;
        }
    }
    QString question = m_description.deleteQuestion;
    if (question.contains(QLatin1String("%1")))
        question = question.arg(fieldText(m_description.nameField).trimmed());
    if (Ui::message(this, question, Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const WriteResult result = writer().remove(txtID->text().trimmed());
    if (result.outcome != Outcome::Done) {
        // A record others refer to leads to the offer to make it inactive; other failures show
        // nothing more here.
        if (result.outcome == Outcome::Referenced)
            offerInactive();
        else if (result.outcome == Outcome::Refused)
            Ui::message(this, result.message, Ui::Icon::Exclamation);
        return;
    }
    emit RecordNotices::instance().recordsStored(kind());
    // Deleting a record can set planned tasks back, so the plan's listeners are told too.
    const bool tasksReopened = result.reopened > 0;
    if (tasksReopened)
        emit RecordNotices::instance().recordsStored(Kind::JH);
    accept();
    emit RecordNotices::instance().recordsChanged(kind(), RecordNotices::Change::Deleted, this);
    if (tasksReopened)
        emit RecordNotices::instance().recordsChanged(Kind::JH, RecordNotices::Change::Background, this);
}

// A record others copy stays: the user may make it inactive instead, saved as any modification.
void EntryForm::offerInactive()
{
    const KeptWhenReferenced &kept = *m_description.keptWhenReferenced;
    QString question = kept.question;
    if (question.contains(QLatin1String("%1")))
        question = question.arg(fieldText(m_description.nameField).trimmed());
    // Already inactive: only the question's first line is shown, as a plain message.
    if (fieldText(kept.stateField).trimmed() == kept.inactiveValue) {
        Ui::message(this, question.section(QLatin1Char('\n'), 0, 0), Ui::Icon::Exclamation);
        return;
    }
    if (Ui::message(this, question, Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Saved as an ordinary modification, with the state field set to the inactive value.
    setFieldText(kept.stateField, kept.inactiveValue);
    save();
}

void EntryForm::showHistory()
{
    const QString id = txtID->text().trimmed();
    if (!m_modifying || id.isEmpty())
        return;
    HistoryDialog history(kind(), id, this);
    // A version put back has changed the record under the form: the form closes rather than keep
    // showing (and saving) the values it read before.
    if (Ui::services().execDialog(&history) == QDialog::Accepted)
        accept();
}

void EntryForm::done(int result)
{
    // Every way of closing puts the kind's entry mode back to 1.
    session().entryMode(kind()) = 1;
    QDialog::done(result);
}

QPoint EntryForm::pickerPosition(QWidget *dateBox) const
{
    // Left: the form's left + the field's left within its frame − 70 twips; top: the form's top + the
    // field's top + its height − 1050 twips.
    const QPoint form = frameGeometry().topLeft();
    // With the form at (200,100) and a field at (120,300) with height 24, the picker goes to
    // (316,354).
    return QPoint(form.x() + dateBox->x() - 70 / TwipsPerPixel,
                  form.y() + dateBox->y() + dateBox->height() - 1050 / TwipsPerPixel);
}

void EntryForm::openPicker(QWidget *dateBox)
{
    // The picker also gets the description's neighbour field for this box.
    openDatePicker(dateBox, field(m_neighbours.value(dateBox)), pickerPosition(dateBox));
}

bool EntryForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && m_neighbours.contains(static_cast<QWidget *>(watched))
        && !m_pickerPending) {
        // The picker opens once the focus has settled, not inside the focus change itself.
        auto *box = static_cast<QWidget *>(watched);
        // The flag stops a second focus-in from queuing another picker before the first has
        // opened.
        m_pickerPending = true;
        QTimer::singleShot(0, this, [this, box] {
            m_pickerPending = false;
            openPicker(box);
        });
    }
    return QDialog::eventFilter(watched, event);
}

void EntryForm::placeFor(QWidget *opener)
{
    // The size is settled first so that the frame is centred at its real size.
    adjustSize();
    QRect area;
    switch (m_description.placement) {
    case Placement::SystemDefault:
        return;
    case Placement::CentredOnScreen:
        area = (opener ? opener->screen() : screen())->availableGeometry();
        break;
    case Placement::CentredOnOpener:
        // Without an opener, the form is centred on its own screen.
        area = opener ? opener->window()->frameGeometry() : screen()->availableGeometry();
        break;
    }
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

} // namespace Entry
