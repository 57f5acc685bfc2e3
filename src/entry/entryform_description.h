#pragma once

#include "data/kind.h"
#include "data/schema.h"
#include "shell/messageicon.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The entry forms (frmAddYD … frmAddSR) share one design; what differs between the kinds is described here
// as data: the fields with their labels, units, lengths and key filters, the column each field writes, the
// validation steps, the duplicate check, the emptying after an add, the captions and the messages.
namespace Entry {

enum class FieldType {
    Line,     // one-line text box (QLineEdit)
    KindList, // editable drop-down list holding the kind's fixed list (ComZL)
    Date,     // drop-down date field that opens the date picker whenever it gets the focus
    Memo,     // several lines with a vertical scroll bar
    Choice,   // editable drop-down list of the field's items and the values its column already holds
};

enum class Filter {
    None,
    Decimal, // digits; a point only when the field is not empty and holds none yet
    Integer, // digits only
};

enum class Place { Left, Right, Full };

struct FieldDescription {
    QString name;       // object name: txtName, ComDate, …
    FieldType type;
    QString label;      // caption label, the field's buddy
    QString unit;       // unit label after the field, e.g. "(亩)"; empty for none
    int maxLength = 0;  // 0: no limit
    Filter filter = Filter::None;
    bool enterMovesOn = true; // Enter moves the focus on (EnterToTab)
    bool rightAligned = false;
    int row = 0;        // row within the form's work frame
    Place place = Place::Left;
    QString neighbour;  // date fields: the field that takes the focus before the picker opens
    bool readOnly = false;  // shown, never typed into: the program fills it
    QStringList items;      // Choice: offered first, in this order
    QString placeholder;    // shown greyed while the field is empty
    QString initial;        // shown when the form opens for adding (e.g. 在职)
    bool hidden = false;    // kept with the record, never shown (an ID the program fills)
};

// Where a column's value comes from (and, in modify mode, where it is shown). The value is converted by
// the column's type: texts trimmed and cut to their width, numbers read as the number the text begins
// with, dates as date text.
struct ColumnSource {
    Schema::ColumnRef column; // the table column written: its name and position
    QString widget;           // txtName, Combo1_3, …
    bool grouped = false;     // shown "#,###.00" in modify mode; read back with group separators ignored
};

enum class Check {
    Empty,         // the text is exactly empty
    NotDate,       // the trimmed text is not empty and is not a date
    NotInKindList, // the trimmed text is none of the kind's fixed list
    NotPositive,   // the text is a number not above zero
    NotInItems,    // the trimmed text is none of the field's items
    UnknownLot,    // the trimmed text is not empty and no harvest lot has that code
    AboveMaximum,  // the text is a number above the step's maximum
    FinerThanCents, // the text is money with more than two decimals: money is kept to the cent, never cut
};

struct ValidationStep {
    QString field; // also the field that takes the focus
    Check check;
    QString message;
    Ui::Icon icon;
    QString alsoEmpty = {}; // Empty: fails only when this field is empty as well (days or pieces)
    double maximum = 0;     // AboveMaximum
};

enum class Placement { CentredOnScreen, SystemDefault, CentredOnOpener };

// The plot frame of the forms that record work on a plot.
enum class PlotFrame {
    None,
    Beside, // top left, beside the material frame: one field to a row
    Across, // across the top: two fields to a row
};

// A look-up chooser: a control array of five drop-down fields. Element 0 (hidden) holds the ID of the
// record chosen, element 1 lists every record by name, elements 2 to 4 show the chosen record's details.
struct ChooserDescription {
    QString arrayName;       // "Combo1", "Combo2"
    QString title;           // frame caption
    QString idName;          // accessible name of the hidden element 0
    QString labels[5];       // caption labels of elements 1 to 4 ([0] unused)
    QString units[5];        // unit words appended to the listed details of elements 2 to 4
    // Both made from the description of the kind chosen from (plots, fertilizer or pesticide purchases):
    QString namesQuery;      // every record: id, name and two columns that tell records of one name apart
    QString detailsQuery;    // "select ydID,ydName,ydpz,ydmz,ydsl from ydb where ydID=?": id, name, details 2 to 4
    Kind source = Kind::YD;  // the kind chosen from
    QStringList details;     // its columns shown in elements 2 to 4
    QStringList tellApart;   // its two columns that tell records of one name apart
    QString noRecordsMessage; // shown when namesQuery finds nothing
    QString noDetailsMessage; // shown when detailsQuery finds nothing
};

struct AmountRule {
    QString target;  // the amount field
    QString factorA; // quantity
    QString factorB; // unit price (a field, or a chooser element whose change does not recompute)
    // A second quantity at its own price, added (days × day rate + pieces × piece rate).
    QString factorC = {};
    QString factorD = {};
    // The amount is always the computed one: its field is read-only and a save writes the sum of the values
    // being saved, chooser prices included.
    bool fixed = false;
    // Money kept in cents: each product rounded to the cent, as the line shows it.
    bool inCents = false;
};

// A record other records copy (a worker) is never deleted while they do: the form offers to set its state
// field to the inactive value and save instead.
struct KeptWhenReferenced {
    QList<std::pair<QString, QString>> references; // table and column holding this record's ID
    QString stateField;    // ComZT
    QString inactiveValue; // 停用
    QString question;      // "%1" stands for the trimmed name
};



// The spray-safety questions asked before a record is stored, each answered Yes or No (No stores nothing).
// The columns are read from the row about to be written.
struct SafetyChecks {
    std::optional<Schema::ColumnRef> bannedName;  // a pesticide name looked up in the banned list
    std::optional<Schema::ColumnRef> harvestPlot; // income on this plot: inside a spraying's safety interval?
    std::optional<Schema::ColumnRef> sprayedPlot; // a spraying on this plot of bannedName: over the season's limit?
    Schema::ColumnRef date;                       // the record's date
    // A harvest inside a safety interval is stored only with a reason the user types, kept in this column;
    // without it the harvest question is a Yes/No question.
    std::optional<Schema::ColumnRef> harvestReason;
};

// Harvest lots: the program gives each new lot its code (plot, date, sequence) inside the save's
// transaction; a lot that certificates cover keeps at least the weight they took and is never deleted.
struct LotRules {
    Schema::ColumnRef code;
    Schema::ColumnRef plotName;
    Schema::ColumnRef date;
    Schema::ColumnRef quantity;
    QString quantityField;
};

struct EntryDescription {
    Kind kind;
    Placement placement;
    PlotFrame plotFrame = PlotFrame::None;
    std::optional<ChooserDescription> plot;
    std::optional<ChooserDescription> material;
    QString workFrameTitle; // empty: a frame without caption
    QList<FieldDescription> fields; // in reading order, which is also the Enter and Tab order
    QList<ColumnSource> columns; // every column after the ID, in table order
    QList<ValidationStep> validation;
    QList<Schema::ColumnRef> duplicateColumns; // compared with the values about to be written
    QString duplicateFocus;
    QStringList emptyingOrder;
    QString focusAfterAdd;
    QString nameField;       // read-only in modify mode (master forms)
    QString deleteQuestion;  // "%1" stands for the trimmed name
    bool vanishedDisablesButtons = false; // a record gone before modification disables Save and Delete
    std::optional<AmountRule> amount;
    std::optional<SafetyChecks> safety;
    QString plotVarietyField; // filled with the chosen plot's variety, then free to change
    QString plotLotsField;    // a choice offering the codes of the chosen plot's harvest lots (adding only)
    std::optional<LotRules> lot;
    std::optional<KeptWhenReferenced> keptWhenReferenced;
};

// Every kind's description is checked once, when it is first read: a column named that the table lacks,
// or sources that do not name every column after the ID once and in table order, stop the program.
const EntryDescription &description(Kind kind);

// What is wrong with a description's columns (empty when nothing is): a table column without a source, a
// column with two sources, sources out of table order.
QStringList columnProblems(const EntryDescription &description);

} // namespace Entry
