/*
 * Judges one import row of a record kind the way the entry form would, and turns its texts into
 * the values to store. prepare builds a RecordCheck, and load reads once what every row is
 * compared with: the blank record, which field fills which column, each chooser's master records
 * with the stock left of purchases, the duplicate keys already stored and the lot codes. check
 * takes a row's texts by field index. It fills and refuses the plain fields, lets resolve find or
 * plan each chooser's master record, runs the form's validation steps, settles the amount, the lot
 * code and the banned-pesticide note, and marks a stored duplicate. New masters that resolve
 * gathers stay in m_newMasters from one call to the next, so rows naming the same new master share
 * it.
 */
#include "import/recordcheck.h"

#include "data/bannedpesticides.h"
#include "data/dates.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "data/lots.h"
#include "data/numbers.h"
#include "data/schema.h"
#include "entry/entryform_description.h"
#include "entry/numericfilter.h"
#include "entry/values.h"
#include "import/columns.h"
#include "import/values.h"

#include <cmath>

namespace Import {
namespace {

// How the database compares texts (NOCASE, citext in the C collation): ASCII letters without their case.
QString folded(const QString &text)
{
    // Only code units below 128 are lowered, so "Ab园" becomes "ab园" and any other letter keeps its
    // case.
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() < 128)
            c = c.toLower();
    return out;
}

// One part of a duplicate key. A null gets its own marker so it never equals the empty text. A
// number is written with 17 significant digits, so 2 and 2.0 both give "2". Any other value is
// folded as the database would compare it.
QString keyPart(const QVariant &value, Schema::ColumnType type)
{
    if (value.isNull())
        return QStringLiteral("\x02");
    if (type == Schema::ColumnType::Number)
        return QString::number(value.toDouble(), 'g', 17);
    return folded(value.toString());
}

// Drops every trailing ！, ! or 。, so "必须大于0！。" becomes "必须大于0" and the message can be joined with
// others without a stray mark.
QString withoutEndMark(QString message)
{
    while (!message.isEmpty() && (message.endsWith(u'！') || message.endsWith(u'!') || message.endsWith(u'。')))
        message.chop(1);
    return message;
}

bool sameNumber(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The first field described under the widget's name, or null; the pointer points into the
// description.
const Entry::FieldDescription *fieldNamed(const Entry::EntryDescription &d, const QString &widget)
{
    for (const Entry::FieldDescription &f : d.fields)
        if (f.name == widget)
            return &f;
    return nullptr;
}

// The column position the form stores the widget in, or -1 when the widget is stored nowhere.
int positionOf(const Entry::EntryDescription &d, const QString &widget)
{
    for (const Entry::ColumnSource &s : d.columns)
        if (s.widget == widget)
            return s.column.position;
    return -1;
}

// The chooser array and element a widget name stands for ("Combo2_3" → 1, 3); -1 for a plain field.
std::pair<int, int> chooserElement(const Entry::EntryDescription &d, const QString &widget)
{
    // Split at the last underscore, so the array's name may itself hold one; a text after it that
    // is not a number reads as element 0.
    const qsizetype underscore = widget.lastIndexOf(u'_');
    if (underscore < 0)
        return {-1, -1};
    const QString array = widget.left(underscore);
    const int element = widget.mid(underscore + 1).toInt();
    if (d.plot && d.plot->arrayName == array)
        return {0, element};
    if (d.material && d.material->arrayName == array)
        return {1, element};
    return {-1, -1};
}

// The form's own message for a number of the field that is not above nought, if it has one.
std::optional<QString> notPositiveMessage(const Entry::EntryDescription &d, const QString &widget)
{
    // The first NotPositive step for the widget gives the message.
    for (const Entry::ValidationStep &step : d.validation)
        if (step.field == widget && step.check == Entry::Check::NotPositive)
            return withoutEndMark(step.message);
    return std::nullopt;
}

// Fertilizers and pesticides are bought again and again under one name; plots and workers are not.
bool isPurchase(Kind kind)
{
    return kind == Kind::FL || kind == Kind::NY;
}

// Why a text does not fit a column, or empty: a text is never cut to make it fit.
QString tooLong(const QString &text, const QString &table, int position)
{
    // A position of -1, or a column without a width, sets no limit. A 12-character text in a
    // 10-wide column gives "超过10个字（这一格有12个字）".
    const int limit = position >= 0 ? Schema::columnWidth(table, position) : 0;
    if (limit <= 0 || text.size() <= limit)
        return {};
    return QStringLiteral("超过%1个字（这一格有%2个字）").arg(limit).arg(text.size());
}

} // namespace

// Reads nothing; prepare calls load before it hands the check out.
RecordCheck::RecordCheck(Kind kind, const Options &options) : m_kind(kind), m_options(options) {}

std::unique_ptr<RecordCheck> RecordCheck::prepare(Kind kind, const Options &options)
{
    // Any failed query in load makes the whole result null, so a caller never holds a check
    // compared against half the data.
    std::unique_ptr<RecordCheck> check(new RecordCheck(kind, options));
    if (!check->load())
        return nullptr;
    return check;
}

bool RecordCheck::load()
{
    const Entry::EntryDescription &d = Entry::description(m_kind);
    const Kinds::KindInfo &info = Kinds::info(m_kind);
    // Every row starts from the record as the form opens it: worked out once, not for each of many rows.
    for (int c = 0; c < info.columns.size(); ++c)
        m_blank << Entry::columnValue(info.table, c, QString());
    // Column 0 starts as an empty text rather than the value an empty field would give it.
    m_blank[0] = QString();
    const QList<ImportColumns::Field> &fields = ImportColumns::fields(m_kind);
    // Maps a column position to the index of the import field that fills it; resolve and check
    // treat a negative fieldAt as no field.
    for (int i = 0; i < fields.size(); ++i)
        m_fieldAt.insert(fields.at(i).column.position, i);
    // Memo fields are marked as multi-line; check passes that mark to the control-character test.
    for (const Entry::ColumnSource &source : d.columns) {
        const Entry::FieldDescription *f = fieldNamed(d, source.widget);
        if (f && f->type == Entry::FieldType::Memo && fieldAt(source.column.position) >= 0)
            m_multiLine.insert(fieldAt(source.column.position));
    }

    // Chooser 0 is the plot and chooser 1 the material, the same numbering chooserElement gives.
    const std::array<const std::optional<Entry::ChooserDescription> *, 2> described{&d.plot, &d.material};
    for (int c = 0; c < 2; ++c) {
        if (!described[c]->has_value())
            continue;
        const Entry::ChooserDescription &cd = **described[c];
        ChooserRule &rule = m_choosers[c];
        rule.present = true;
        rule.array = cd.arrayName;
        // The word used in messages: a title "园地信息" gives "园地", and a title without that ending
        // stays whole.
        rule.word = cd.title.endsWith(QStringLiteral("信息")) ? cd.title.chopped(2) : cd.title;
        rule.source = cd.source;
        const Kinds::KindInfo &source = Kinds::info(cd.source);
        // In the master table, element 0 is at position 0, element 1 is the name column and
        // elements 2 to 4 are the first three details.
        rule.sourcePositions[0] = 0;
        rule.sourcePositions[1] = Schema::column(source.table, source.nameColumn).position;
        for (int e = 0; e < 3 && e < cd.details.size(); ++e)
            rule.sourcePositions[e + 2] = Schema::column(source.table, cd.details.at(e)).position;
        // Where the record stores array_0 to array_4 (ID, name, three details), or -1 for an
        // element the form does not store.
        for (int e = 0; e < 5; ++e)
            rule.positions[e] = positionOf(d, cd.arrayName + QLatin1Char('_') + QString::number(e));
        // loadStock needs the candidates that loadChooser fills, so this order matters.
        if (!loadChooser(rule) || !loadStock(rule))
            return false;
    }
    if (!reloadStoredKeys())
        return false;
    // Lot codes are read only when a step looks for unknown lots or the kind has lots; each is
    // trimmed and folded so lookups with folded texts match.
    const bool needsLots = std::any_of(d.validation.cbegin(), d.validation.cend(),
                                       [](const Entry::ValidationStep &s) { return s.check == Entry::Check::UnknownLot; });
    if (needsLots || d.lot) {
        const Schema::ColumnRef code = Schema::column(Schema::HarvestTable, QStringLiteral("cscode"));
        const auto codes = Module1::ExecuteSQL(QStringLiteral("select ") + code.name + QStringLiteral(" from ")
                                               + Schema::table(Schema::HarvestTable).name);
        if (!codes)
            return false;
        for (int r = 0; r < codes->RecordCount(); ++r)
            m_lotCodes.insert(folded(codes->text(r, 0).trimmed()));
    }
    return true;
}

bool RecordCheck::loadChooser(ChooserRule &rule)
{
    const Entry::EntryDescription &d = Entry::description(m_kind);
    // The chooser this rule was made from, found by its array's name.
    const Entry::ChooserDescription &cd = rule.array == d.plot->arrayName ? *d.plot : *d.material;
    const Kinds::KindInfo &source = Kinds::info(rule.source);
    // The schema's own names only: the ID, the name, the three details and the two that tell names apart.
    QStringList columns{source.idColumn, source.nameColumn};
    for (const QString &c : cd.details)
        columns << Schema::column(source.table, c).name;
    for (const QString &c : cd.tellApart)
        columns << Schema::column(source.table, c).name;
    const auto records = Module1::ExecuteSQL(QStringLiteral("select ") + columns.join(QLatin1Char(','))
                                             + QStringLiteral(" from ") + Schema::table(source.table).name);
    if (!records)
        return false;
    // How many master records share each trimmed display name; only a name used more than once
    // gets a listed form.
    QHash<QString, int> uses;
    for (int r = 0; r < records->RecordCount(); ++r)
        ++uses[Entry::displayText(records->value(r, 1)).trimmed()];
    for (int r = 0; r < records->RecordCount(); ++r) {
        Candidate c;
        c.id = records->text(r, 0).trimmed();
        c.name = Entry::displayText(records->value(r, 1)).trimmed();
        for (int e = 0; e < cd.details.size(); ++e)
            c.details << records->value(r, 2 + e);
        if (uses.value(c.name) > 1) {
            // The first two tell-apart columns follow the ID, the name and the details in the
            // query. A plot named "东园" whose tell-apart columns hold "北区" and "一号" is listed as
            // "东园（北区，一号）", and byListed maps that text back to it.
            const int first = 2 + int(cd.details.size());
            c.listed = c.name + QStringLiteral("（%1，%2）")
                                    .arg(Entry::displayText(records->value(r, first)).trimmed(),
                                         Entry::displayText(records->value(r, first + 1)).trimmed());
            rule.byListed.insert(c.listed, int(rule.candidates.size()));
        }
        // What a record choosing it copies, as the chooser's fields hold it.
        const QString table = Kinds::info(m_kind).table;
        // Copies are converted once per master record here, so resolve only has to assign them.
        if (rule.positions[1] >= 0)
            c.copies[1] = Entry::columnValue(table, rule.positions[1], c.name);
        for (int e = 2; e <= 4; ++e)
            if (rule.positions[e] >= 0)
                c.copies[e] = Entry::columnValue(table, rule.positions[e], Entry::displayText(c.details.value(e - 2)));
        // bought is the text of the tell-apart column that is the master table's date column; it
        // stays empty when there is none, and purchaseFor then passes the record over.
        const int tellApartAt = 2 + int(cd.details.size());
        for (int t = 0; t < cd.tellApart.size(); ++t)
            if (cd.tellApart.at(t).compare(source.dateColumn, Qt::CaseInsensitive) == 0)
                c.bought = records->text(r, tellApartAt + t).trimmed();
        // byName lists every record of a name in the order read, so its first entry is the example
        // an ambiguity message shows.
        rule.byName[c.name] << int(rule.candidates.size());
        rule.candidates << c;
    }
    return true;
}

// What is left of each purchase: bought, less what the records choosing it used (their quantity).
bool RecordCheck::loadStock(ChooserRule &rule)
{
    const Kinds::KindInfo &source = Kinds::info(rule.source);
    const Entry::EntryDescription &own = Entry::description(m_kind);
    // Only purchases: bought on a day, in a quantity their records use up.
    if (!isPurchase(rule.source) || source.dateColumn.isEmpty() || !own.material || rule.array != own.material->arrayName)
        return true;
    const int bought = rule.sourcePositions[3]; // element 3: the quantity bought
    if (bought < 0)
        return true;
    QHash<QString, int> byId;
    // Each purchase starts from its quantity bought, the second detail; byId finds it again by its
    // trimmed ID.
    for (int i = 0; i < rule.candidates.size(); ++i) {
        Candidate &c = rule.candidates[i];
        c.left = c.details.value(1).toDouble();
        byId.insert(c.id, i);
    }
    // Every kind whose material chooser draws on this master and that has an amount rule uses
    // stock up by its first factor, summed for each chosen ID. Bought 50, with records of 20 and
    // 15, leaves 15. An ID that matches no purchase is passed over.
    for (Kind k : AllKinds) {
        const Entry::EntryDescription &d = Entry::description(k);
        if (!d.material || d.material->source != rule.source || !d.amount)
            continue;
        const int idAt = positionOf(d, d.material->arrayName + QStringLiteral("_0"));
        const int usedAt = positionOf(d, d.amount->factorA);
        if (idAt < 0 || usedAt < 0)
            continue;
        const QStringList &columns = Kinds::info(k).columns;
        const auto used = Module1::ExecuteSQL(QStringLiteral("select ") + columns.at(idAt) + QStringLiteral(", sum(")
                                              + columns.at(usedAt) + QStringLiteral(") from ")
                                              + Schema::table(Kinds::info(k).table).name + QStringLiteral(" group by ")
                                              + columns.at(idAt));
        // A failed query fails the whole prepare.
        if (!used)
            return false;
        for (int r = 0; r < used->RecordCount(); ++r) {
            const int at = byId.value(used->text(r, 0).trimmed(), -1);
            if (at >= 0)
                rule.candidates[at].left -= used->value(r, 1).toDouble();
        }
    }
    return true;
}

// Among the named records bought on or before the day (compared as texts), one with stock left
// beats one without, then the later purchase wins, then the greater ID. So a purchase with 5 left
// beats a later one used up. Gives -1 when the day is empty or nothing of the name was bought by
// then.
int RecordCheck::purchaseFor(const ChooserRule &rule, const QList<int> &named, const QString &day) const
{
    if (day.isEmpty())
        return -1;
    int best = -1;
    bool bestHasStock = false;
    for (int index : named) {
        const Candidate &c = rule.candidates.at(index);
        if (c.bought.isEmpty() || c.bought > day)
            continue;
        const bool hasStock = c.left > 1e-9;
        // Only reached once best is set: best < 0 is tested first and short-circuits the rest.
        const auto later = [&] {
            const Candidate &b = rule.candidates.at(best);
            return c.bought > b.bought || (c.bought == b.bought && c.id > b.id);
        };
        if (best < 0 || (hasStock && !bestHasStock) || (hasStock == bestHasStock && later())) {
            best = index;
            bestHasStock = hasStock;
        }
    }
    return best;
}

bool RecordCheck::reloadStoredKeys()
{
    const Entry::EntryDescription &d = Entry::description(m_kind);
    // Cleared first, so a reload replaces the keys. A kind without duplicate columns keeps no
    // keys, and none of its rows is then refused as a duplicate.
    m_storedKeys.clear();
    if (d.duplicateColumns.isEmpty())
        return true;
    const Kinds::KindInfo &info = Kinds::info(m_kind);
    QStringList names;
    for (const Schema::ColumnRef &c : d.duplicateColumns)
        names << c.name;
    const auto rows = Module1::ExecuteSQL(QStringLiteral("select ") + names.join(QLatin1Char(','))
                                          + QStringLiteral(" from ") + Schema::table(info.table).name);
    if (!rows)
        return false;
    const Schema::Table &table = Schema::table(info.table);
    m_storedKeys.reserve(rows->RecordCount());
    for (int r = 0; r < rows->RecordCount(); ++r) {
        QStringList parts;
        // Parts are built as keyOf builds them and joined with the unit separator 0x1f, so a row's
        // key and a stored key compare as plain texts.
        for (int c = 0; c < d.duplicateColumns.size(); ++c)
            parts << keyPart(rows->value(r, c), table.columns.at(d.duplicateColumns.at(c).position).type);
        m_storedKeys.insert(parts.join(QChar(0x1f)));
    }
    return true;
}

QString RecordCheck::keyOf(const QVariantList &values) const
{
    // values is indexed by column position, as check's out.values is.
    const Entry::EntryDescription &d = Entry::description(m_kind);
    const Schema::Table &table = Schema::table(Kinds::info(m_kind).table);
    QStringList parts;
    for (const Schema::ColumnRef &c : d.duplicateColumns)
        parts << keyPart(values.at(c.position), table.columns.at(c.position).type);
    return parts.join(QChar(0x1f));
}

void RecordCheck::resolve(int chooser, const QStringList &texts, Checked &out)
{
    // Resolution order: the listed form first, then the bare name, narrowed by the row's details
    // and, for purchases, by the record's day. A name that names nothing is refused, or with
    // createMissing is planned as a new master.
    ChooserRule &rule = m_choosers[chooser];
    const Kinds::KindInfo &info = Kinds::info(m_kind);
    const int nameField = fieldAt(rule.positions[1]);
    const QString name = nameField >= 0 ? texts.value(nameField).trimmed() : QString();
    if (name.isEmpty())
        return; // the form's own step tells that nothing is chosen
    // A name the column cannot hold whole would be cut, and the cut name would name another record (or a
    // new one at each import).
    const Kinds::KindInfo &sourceInfo = Kinds::info(rule.source);
    // A listed form is longer than the name it lists, so the length check is waived for a text
    // byListed knows.
    for (const QString &tooMuch : {tooLong(name, info.table, rule.positions[1]),
                                   tooLong(name, sourceInfo.table, rule.sourcePositions[1])}) {
        if (!tooMuch.isEmpty() && !rule.byListed.contains(name)) {
            out.problems << Problem{nameField, tooMuch};
            return;
        }
    }
    const auto textOf = [&](int element) {
        const int field = fieldAt(rule.positions[element]);
        return field >= 0 ? texts.value(field).trimmed() : QString();
    };
    const Schema::Table &sourceTable = Schema::table(Kinds::info(rule.source).table);

    int found = rule.byListed.value(name, -1);
    if (found < 0) {
        QList<int> named = rule.byName.value(name);
        if (named.size() > 1) {
            // Several records of the name: the details the row has tell them apart.
            QList<int> fitting;
            for (int index : std::as_const(named)) {
                const Candidate &c = rule.candidates.at(index);
                bool fits = true;
                for (int e = 2; e <= 4 && fits; ++e) {
                    const QString given = textOf(e);
                    // A detail the row leaves empty, or one the master table lacks, rules no
                    // record out.
                    if (given.isEmpty() || rule.sourcePositions[e] < 0)
                        continue;
                    const QVariant stored = c.details.value(e - 2);
                    // Numbers compare by value, so "2.50" fits a stored 2.5; texts compare folded
                    // and trimmed.
                    if (sourceTable.columns.at(rule.sourcePositions[e]).type == Schema::ColumnType::Number) {
                        const Values::NumberResult n = Values::number(given);
                        fits = n.ok() && sameNumber(n.value, stored.toDouble());
                    } else {
                        fits = folded(given) == folded(Entry::displayText(stored).trimmed());
                    }
                }
                if (fits)
                    fitting << index;
            }
            named = fitting;
            if (named.size() > 1 && isPurchase(rule.source)) {
                // A material bought many times: the purchase of that name the grower used on the record's day.
                const QString day = out.values.at(Schema::column(info.table, info.dateColumn).position).toString();
                const int chosen = purchaseFor(rule, named, day);
                // The row is refused only when the day is a real date; with no usable day it falls
                // through to the ambiguity message.
                if (chosen < 0 && Dates::isDate(day)) {
                    out.problems << Problem{nameField, QStringLiteral("%1前没有购买过名为“%2”的%3")
                                                           .arg(day, name, rule.word)};
                    return;
                }
                if (chosen >= 0) {
                    const Candidate &c = rule.candidates.at(chosen);
                    out.notes << QStringLiteral("%1“%2”取%3的购买记录（剩余%4）")
                                     .arg(rule.word, name, c.bought, Numbers::toText(std::max(0.0, c.left)));
                    named = {chosen};
                }
            }
            // Also reached when no record fits the details given: with none or with several left,
            // the row must name one in its listed form.
            if (named.size() != 1) {
                // The example is the first record of the name, whose listed form exists whenever
                // the name has more than one record.
                const Candidate &example = rule.candidates.at(rule.byName.value(name).first());
                out.problems << Problem{nameField, QStringLiteral("有%1个名为“%2”的%3，无法确定是哪一个；请写成列表中的形式，如“%4”")
                                                       .arg(rule.byName.value(name).size())
                                                       .arg(name, rule.word, example.listed)};
                return;
            }
        }
        if (named.size() == 1)
            found = named.first();
    }
    // Copies the ID and the chosen record's name and details into the record's own chooser
    // columns.
    if (found >= 0) {
        const Candidate &c = rule.candidates.at(found);
        if (rule.positions[0] >= 0)
            out.values[rule.positions[0]] = c.id;
        for (int e = 1; e <= 4; ++e)
            if (rule.positions[e] >= 0)
                out.values[rule.positions[e]] = c.copies[e];
        return;
    }
    if (!m_options.createMissing) {
        out.problems << Problem{nameField, QStringLiteral("%1“%2”不存在").arg(rule.word, name)};
        return;
    }
    // Made from the row: its name and the details the row gives; the same name and details once only.
    const Kinds::KindInfo &source = Kinds::info(rule.source);
    QStringList keyParts{folded(name)};
    QVariantList master;
    for (int c = 0; c < source.columns.size(); ++c)
        master << Entry::columnValue(source.table, c, QString());
    master[0] = QString();
    master[rule.sourcePositions[1]] = Entry::columnValue(source.table, rule.sourcePositions[1], name);
    if (rule.positions[1] >= 0)
        out.values[rule.positions[1]] = Entry::columnValue(info.table, rule.positions[1], name);
    for (int e = 2; e <= 4; ++e) {
        QString given = textOf(e);
        if (rule.sourcePositions[e] < 0)
            continue;
        // A numeric detail is stored as Numbers::toText writes it, so "3.0" and "3" make the same
        // key. One that is not a number is refused and left out of the master.
        if (!given.isEmpty() && sourceTable.columns.at(rule.sourcePositions[e]).type == Schema::ColumnType::Number) {
            const Values::NumberResult n = Values::number(given);
            if (!n.ok()) {
                out.problems << Problem{fieldAt(rule.positions[e]), n.reason};
                continue;
            }
            given = Numbers::toText(n.value);
        }
        // A detail too long for either table is refused once, with the first reason found.
        for (const QString &tooMuch : {tooLong(given, info.table, rule.positions[e]),
                                       tooLong(given, source.table, rule.sourcePositions[e])})
            if (!tooMuch.isEmpty()) {
                out.problems << Problem{fieldAt(rule.positions[e]), tooMuch};
                break;
            }
        keyParts << folded(given);
        master[rule.sourcePositions[e]] = Entry::columnValue(source.table, rule.sourcePositions[e], given);
        if (rule.positions[e] >= 0)
            out.values[rule.positions[e]] = Entry::columnValue(info.table, rule.positions[e], given);
    }
    // A master with a date of its own takes the day of the first record that names it.
    if (!source.dateColumn.isEmpty() && !info.dateColumn.isEmpty()) {
        const int date = Schema::column(source.table, source.dateColumn).position;
        const int recordDate = Schema::column(info.table, info.dateColumn).position;
        if (master.at(date).toString().isEmpty())
            master[date] = out.values.at(recordDate);
    }
    // The key is the folded name plus the folded details. Two rows naming a new "西园" with the same
    // details share one new master across the whole import, and out.newMaster holds its index in
    // m_newMasters.
    const QString key = keyParts.join(QChar(0x1f));
    auto known = rule.newByKey.constFind(key);
    if (known == rule.newByKey.cend()) {
        known = rule.newByKey.insert(key, int(m_newMasters.size()));
        m_newMasters << NewMaster{rule.source, master, QStringLiteral("%1“%2”").arg(rule.word, name)};
    }
    out.newMaster[chooser] = *known;
    out.notes << QStringLiteral("将新建%1").arg(m_newMasters.at(*known).label);
}

Checked RecordCheck::check(const QStringList &texts)
{
    const Entry::EntryDescription &d = Entry::description(m_kind);
    const Kinds::KindInfo &info = Kinds::info(m_kind);
    const Schema::Table &table = Schema::table(info.table);
    Checked out;
    // Each row starts from the blank record worked out in load.
    out.values = m_blank;

    QHash<QString, QString> shown; // widget → the text the form would hold
    QSet<int> judged;              // fields with a problem already
    // One problem per field: a later reason for a field already refused is dropped. Problems with
    // field -1 are never dropped.
    const auto refuse = [&](int field, const QString &reason) {
        if (field >= 0 && judged.contains(field))
            return;
        judged.insert(field);
        out.problems << Problem{field, reason};
    };

    // Blanks around a text are dropped as the forms drop them; a control character inside it is refused.
    for (int field = 0; field < texts.size(); ++field) {
        // Trimmed first, as the forms trim; memo fields get the multi-line flag.
        const QString problem = Values::controlCharacterProblem(texts.at(field).trimmed(), m_multiLine.contains(field));
        if (!problem.isEmpty())
            refuse(field, problem);
    }

    // Chooser elements are left to resolve, and hidden or undescribed widgets keep their blank
    // values.
    for (const Entry::ColumnSource &source : d.columns) {
        if (chooserElement(d, source.widget).first >= 0)
            continue;
        const Entry::FieldDescription *f = fieldNamed(d, source.widget);
        if (!f || f->hidden)
            continue;
        const int field = fieldAt(source.column.position);
        QString text = field >= 0 ? texts.value(field).trimmed() : QString();
        // An empty cell takes the field's initial text, as a new form would show it.
        if (text.isEmpty())
            text = f->initial;
        if (!text.isEmpty() && f->type == Entry::FieldType::Date) {
            const Values::DateResult date = Values::date(text);
            if (date.ok())
                text = date.text;
            else
                refuse(field, date.reason);
        } else if (!text.isEmpty() && f->filter != Entry::Filter::None) {
            const bool integer = f->filter == Entry::Filter::Integer;
            const Values::NumberResult n = Values::number(text, integer);
            // The number is written back in its normal form and must then pass the field's key
            // filter whole. "-3" parses but loses its sign in the filter, so it is refused with
            // the form's NotPositive message if there is one, else with the negative-number
            // message.
            const QString typed = n.ok() ? Numbers::toText(n.value) : QString();
            if (!n.ok())
                refuse(field, n.reason);
            else if (Entry::NumericFilter::acceptedPart(f->filter, QString(), typed, QString()) != typed)
                // The field takes only what its keys accept: digits (and a point), never a sign. Where the form
                // says why a number must be above nought, its own words.
                refuse(field, notPositiveMessage(d, source.widget)
                                  .value_or(n.value < 0 ? QStringLiteral("“%1”是负数，这一格只能填不小于0的数").arg(text)
                                                        : QStringLiteral("“%1”不是这一格能填的数").arg(text)));
            else
                text = typed;
        }
        // The field's own maximum length wins over the column's width, and sizes count UTF-16 code
        // units. The text is still stored after any refusal above.
        const qsizetype limit = f->maxLength > 0 ? f->maxLength : table.columns.at(source.column.position).width;
        if (limit > 0 && text.size() > limit)
            refuse(field, QStringLiteral("超过%1个字（这一格有%2个字）").arg(limit).arg(text.size()));
        // shown keeps the text the form would hold; the validation steps and the amount rule read
        // it.
        shown.insert(source.widget, text);
        out.values[source.column.position] = Entry::columnValue(info.table, source.column.position, text);
    }

    for (int c = 0; c < 2; ++c) {
        if (!m_choosers[c].present)
            continue;
        // The chooser's name is shown as typed. A name field already refused skips resolve, and
        // resolve's problems mark their fields judged, so the validation steps add nothing more to
        // them.
        const QString nameWidget = m_choosers[c].array + QStringLiteral("_1");
        const int field = fieldAt(m_choosers[c].positions[1]);
        shown.insert(nameWidget, field >= 0 ? texts.value(field).trimmed() : QString());
        if (field >= 0 && judged.contains(field))
            continue;
        const qsizetype before = out.problems.size();
        resolve(c, texts, out);
        for (qsizetype p = before; p < out.problems.size(); ++p)
            judged.insert(out.problems.at(p).field);
    }

    const auto fieldOfWidget = [&](const QString &widget) { return fieldAt(positionOf(d, widget)); };
    // The form's steps run in its order on the shown texts. A field already judged is skipped,
    // while a widget with no import field (-1) is always checked.
    for (const Entry::ValidationStep &step : d.validation) {
        const QString text = shown.value(step.field);
        const int field = fieldOfWidget(step.field);
        if (judged.contains(field) && field >= 0)
            continue;
        bool failed = false;
        switch (step.check) {
        case Entry::Check::Empty:
            // With alsoEmpty set, the step fails only when both widgets are empty.
            failed = text.isEmpty() && (step.alsoEmpty.isEmpty() || shown.value(step.alsoEmpty).isEmpty());
            break;
        case Entry::Check::NotDate: failed = !text.isEmpty() && !Dates::isDate(text); break;
        // An empty text fails here unless the kind's list holds the empty text.
        case Entry::Check::NotInKindList: failed = !info.kindList.contains(text); break;
        case Entry::Check::NotInItems: {
            const Entry::FieldDescription *f = fieldNamed(d, step.field);
            // A widget with no field description passes.
            failed = f && !f->items.contains(text);
            break;
        }
        case Entry::Check::NotPositive:
            failed = !text.isEmpty() && Numbers::isNumber(text) && Numbers::leadingNumber(text) <= 0;
            break;
        case Entry::Check::AboveMaximum:
            failed = !text.isEmpty() && Numbers::isNumber(text) && Numbers::leadingNumber(text) > step.maximum;
            break;
        case Entry::Check::FinerThanCents: failed = Numbers::hasMoreDecimals(text, 2); break;
        case Entry::Check::UnknownLot: failed = !text.isEmpty() && !m_lotCodes.contains(folded(text)); break;
        }
        if (failed)
            refuse(field, withoutEndMark(step.message));
    }

    // Runs only for a row that ok() accepts. A missing widget counts as 0, so computed is A×B,
    // plus C×D when C is named: 3 × 12.5 gives 37.5.
    if (d.amount && out.ok()) {
        const Entry::AmountRule &rule = *d.amount;
        const auto value = [&](const QString &widget) {
            const int at = positionOf(d, widget);
            return at < 0 ? 0.0 : out.values.at(at).toDouble();
        };
        double computed = value(rule.factorA) * value(rule.factorB);
        if (!rule.factorC.isEmpty())
            computed += value(rule.factorC) * value(rule.factorD);
        const int target = positionOf(d, rule.target);
        const QString given = shown.value(rule.target);
        if (target >= 0) {
            const double file = out.values.at(target).toDouble();
            // Within a cent the file's figure stands: it is what the form showed and stored.
            const bool differs = !given.isEmpty() && std::fabs(file - computed) > 0.005;
            // An empty amount takes the computed one. Against 37.5, a file figure of 37.504 stands
            // with no note. A figure of 37.6 is replaced when the rule is fixed or keepFileAmounts
            // is off, and kept otherwise; either way a note tells it.
            if (given.isEmpty() || (differs && (rule.fixed || !m_options.keepFileAmounts)))
                out.values[target] = computed;
            if (differs)
                out.notes << (rule.fixed || !m_options.keepFileAmounts
                                  ? QStringLiteral("文件中的金额%1与计算所得%2不符，按%2导入")
                                        .arg(Numbers::toText(file), Numbers::toText(computed))
                                  : QStringLiteral("文件中的金额%1与计算所得%2不符，保留文件中的金额")
                                        .arg(Numbers::toText(file), Numbers::toText(computed)));
        }
    }

    // A lot's code names one lot on its certificates: the program's form, and no stored lot's code. The very
    // lot stored already is told as such below, not by its code.
    if (d.lot && out.ok() && !m_storedKeys.contains(keyOf(out.values))) {
        // A row whose key is already stored skips these checks. A code must have the program's
        // form for the row's plot and day and must not be a stored lot's code; otherwise it is
        // kept folded in out.code. An empty code passes.
        const QString code = out.values.at(d.lot->code.position).toString().trimmed();
        const int field = fieldAt(d.lot->code.position);
        const QString plot = out.values.at(d.lot->plotName.position).toString();
        const QDate day = Dates::parse(out.values.at(d.lot->date.position).toString());
        if (!code.isEmpty() && !Lots::hasCodeForm(code, plot, day))
            out.problems << Problem{field, QStringLiteral("批次编号“%1”不是本程序的编号形式，应为“%2-01”这样的园地、日期和序号；"
                                                          "留空则导入时自动编号")
                                               .arg(code, Lots::codeStem(plot, day))};
        else if (!code.isEmpty() && m_lotCodes.contains(folded(code)))
            out.problems << Problem{field, QStringLiteral("批次编号“%1”已有另一个采收批次使用").arg(code)};
        else if (!code.isEmpty())
            out.code = folded(code);
    }

    // A banned pesticide is a question the form asks; the preview tells it beside the row.
    if (d.safety && d.safety->bannedName && out.ok()) {
        // An invalid day passes year 0 to find. A ban that is found only adds a note; the row
        // stays importable.
        const QString pesticide = out.values.at(d.safety->bannedName->position).toString();
        const QDate day = Dates::parse(out.values.at(d.safety->date.position).toString());
        if (const BannedPesticides::Entry *ban = BannedPesticides::find(pesticide, day.isValid() ? day.year() : 0))
            out.notes << QStringLiteral("“%1”含禁用农药%2（%3年起禁用）").arg(pesticide, ban->name).arg(ban->year);
    }

    // Every row gets its key. The duplicate problem, with field -1, is added only to a row
    // otherwise accepted, and it compares only with the keys read from the database.
    out.key = keyOf(out.values);
    if (out.ok() && m_storedKeys.contains(out.key))
        out.problems << Problem{-1, QStringLiteral("已经存在相同内容的记录")};
    return out;
}

} // namespace Import
