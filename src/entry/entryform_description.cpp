/*
 * Builds the entry description of every record kind. A description says which fields a form shows
 * and where, which table column takes each value, how the form validates, what counts as a
 * duplicate, what is emptied after an add, and rules of that kind alone (amount, safety checks,
 * lots, keeping referenced workers). Small helpers fill FieldDescription, ValidationStep,
 * ColumnSource and ChooserDescription values. One function per kind puts them together; some pass
 * through masterForm or purchaseForm for shared settings. description() builds the listed
 * descriptions once, checks each one's column mapping with columnProblems, stops the program on
 * any problem, and then serves them by kind.
 */
#include "entry/entryform_description.h"

#include "data/kinds.h"

#include <array>
#include <utility>

namespace Entry {
namespace {

using Ui::Icon;

// The memo field's name, shared by memo() and by the date fields that pass "txtMemo" as the field
// to take the focus first.
const QString Memo = QStringLiteral("txtMemo");
const QString MemoLabel = QStringLiteral("备    注:");

// A plain line field: no unit, no key filter, Enter moves on, left-aligned, no neighbour. The
// braces fill FieldDescription by position, so their order must follow its members.
FieldDescription text(const char *name, const char *label, int maxLength, int row, Place place)
{
    return {QString::fromUtf8(name), FieldType::Line, QString::fromUtf8(label), {}, maxLength, Filter::None, true,
            false, row, place, {}};
}

// A numeric line field: the unit is shown beside it, and the filter (Decimal or Integer) limits
// what can be typed. Each form chooses the alignment; the plots' numbers are right-aligned, while
// the applications' quantity and total are not.
FieldDescription number(const char *name, const char *label, const char *unit, int maxLength, Filter filter, int row,
                 Place place, bool rightAligned)
{
    return {QString::fromUtf8(name), FieldType::Line, QString::fromUtf8(label), QString::fromUtf8(unit), maxLength,
            filter,                  true,            rightAligned,             row, place, {}};
}

// A date field with no length limit; its neighbour is the field that takes the focus first. The
// other-work form passes enterMovesOn false for both of its dates, and every other form keeps the
// default true.
FieldDescription date(const char *name, const char *label, int row, Place place, const char *neighbour,
               bool enterMovesOn = true)
{
    return {QString::fromUtf8(name), FieldType::Date, QString::fromUtf8(label), {}, 0, Filter::None, enterMovesOn,
            false,                   row,             place,                    QString::fromUtf8(neighbour)};
}

// The category list is always named ComZL, and Enter does not move on from it. The purchase forms
// check it with NotInKindList.
FieldDescription kindList(const char *label, int row, Place place)
{
    return {QStringLiteral("ComZL"), FieldType::KindList, QString::fromUtf8(label), {}, 0, Filter::None, false,
            false,                   row,                 place,                    {}};
}

// Every form's memo is the same full-width field of up to 500 characters.
FieldDescription memo(int row)
{
    return {Memo, FieldType::Memo, MemoLabel, {}, 500, Filter::None, true, false, row, Place::Full, {}};
}

// An emptiness step shown with the Information icon. The validation lists below put a date field's
// Empty step before its NotDate step.
ValidationStep empty(const char *field, const char *message)
{
    return {QString::fromUtf8(field), Check::Empty, QString::fromUtf8(message), Icon::Information};
}

// A date-format step shown with the Exclamation icon, so it looks different from the emptiness
// prompts.
ValidationStep notDate(const char *field, const char *message)
{
    return {QString::fromUtf8(field), Check::NotDate, QString::fromUtf8(message), Icon::Exclamation};
}

// Table column → the field or chooser element its value comes from; groupedColumn names the one column
// shown with group separators, if any.
QList<ColumnSource> sources(Kind kind, std::initializer_list<std::pair<QString, QString>> columnWidgets,
                            const QString &groupedColumn = {})
{
    // Each pair is resolved against the kind's own table, so a misspelt column shows up when
    // columnProblems checks the description.
    QList<ColumnSource> list;
    for (const auto &[column, widget] : columnWidgets) {
        const Schema::ColumnRef ref = Schema::column(kindTable(kind), column);
        // The grouped flag is set by a case-insensitive name match. For example, otherWork passes
        // "qtfy", so only the qtfy source is marked.
        list.append({ref, widget, ref.name.compare(groupedColumn, Qt::CaseInsensitive) == 0});
    }
    return list;
}

QList<Schema::ColumnRef> columns(Kind kind, const QStringList &names)
{
    // Resolves the names of the duplicate-check columns against the kind's table.
    return Schema::columns(kindTable(kind), names);
}

QStringList names(std::initializer_list<const char *> list)
{
    // Turns a list of UTF-8 literals into QStrings, for emptying orders and item lists.
    QStringList out;
    for (const char *n : list)
        out << QString::fromUtf8(n);
    return out;
}

// A chooser's look-ups over the records of one kind: every record with its ID, name and the two columns
// that tell records of one name apart (ordered by name, then the second of them), then the ID, the name and
// the three details (elements 2 to 4) of the record chosen, whose ID is bound.
void lookUps(ChooserDescription &c, Kind source, const QStringList &details, const QStringList &tellApart)
{
    // The chooser's elements follow the selected columns: 0 is the ID, 1 the name, and 2 to 4 the
    // three details. The sources' Combo1_n and Combo2_n names rely on this order.
    const Kinds::KindInfo &k = Kinds::info(source);
    c.source = source;
    c.details = details;
    c.tellApart = tellApart;
    QStringList selected{k.idColumn, k.nameColumn};
    for (const Schema::ColumnRef &detail : Schema::columns(k.table, details))
        selected << detail.name;
    // The names list carries only the ID, the name and the tell-apart columns; the details are
    // read later, for the one record chosen.
    QStringList listed{k.idColumn, k.nameColumn};
    for (const Schema::ColumnRef &column : Schema::columns(k.table, tellApart))
        listed << column.name;
    // With plot tell-apart columns ydpz and yddate, the query lists the ID, name, ydpz and yddate,
    // ordered by name, then yddate (listed.last()), then the ID. The ID keeps records that match
    // on both columns in a fixed order.
    c.namesQuery = QStringLiteral("select %1 from %2 order by %3,%4,%5")
                       .arg(listed.join(QLatin1Char(',')), k.table, k.nameColumn, listed.last(), k.idColumn);
    // The one placeholder takes the chosen record's ID; the result is the ID, the name and the
    // details in the order given.
    c.detailsQuery = QStringLiteral("select %1 from %2 where %3=?")
                         .arg(selected.join(QLatin1Char(',')), k.table, k.idColumn);
}

// The plot chooser shared by every form with a plot. Only the label of element 3 (the area)
// differs between forms.
ChooserDescription plotChooser(const char *areaLabel)
{
    ChooserDescription c;
    c.arrayName = QStringLiteral("Combo1");
    c.title = QStringLiteral("园地信息");
    c.idName = QStringLiteral("园地编号");
    // labels and units are indexed by element: 1 is the name, 2 the variety (ydpz), 3 the area
    // (ydmz, in mu) and 4 the tree count (ydsl). This matches the details order passed to lookUps.
    c.labels[1] = QStringLiteral("园地名称:");
    c.labels[2] = QStringLiteral("种植品种:");
    c.labels[3] = QString::fromUtf8(areaLabel);
    c.labels[4] = QStringLiteral("果树数量:");
    c.units[3] = QStringLiteral("亩");
    c.units[4] = QStringLiteral("棵");
    lookUps(c, Kind::YD, {QStringLiteral("ydpz"), QStringLiteral("ydmz"), QStringLiteral("ydsl")},
            {QStringLiteral("ydpz"), QStringLiteral("yddate")});
    // The first message is for when the plot table has no records to list, the second for when the
    // chosen record's details cannot be read.
    c.noRecordsMessage = QStringLiteral("请先进行园地信息登记！");
    c.noDetailsMessage = QStringLiteral("请先建立园地信息！");
    return c;
}

// The material chooser of the fertilizing (fertilizer purchases) and spraying (pesticide purchases) forms.
ChooserDescription materialChooser(bool fertilizer)
{
    ChooserDescription c;
    c.arrayName = QStringLiteral("Combo2");
    // A single flag picks every text and the source kind, so the fertilizer and pesticide choosers
    // differ only in these words, the units and the columns.
    const QString material = fertilizer ? QStringLiteral("肥料") : QStringLiteral("农药");
    const QString bought = fertilizer ? QStringLiteral("购肥") : QStringLiteral("购药");
    c.title = material + QStringLiteral("信息");
    c.idName = material + QStringLiteral("编号");
    c.labels[1] = material + QStringLiteral("名称:");
    // Elements 2 to 4 are the price, quantity and amount of the purchase, in that order. The
    // applications copy Combo2_2 into the …dj column and Combo2_3 into …sl.
    c.labels[2] = bought + QStringLiteral("单价:");
    c.labels[3] = bought + QStringLiteral("总量:");
    c.labels[4] = bought + QStringLiteral("总额:");
    // Only the fertilizer chooser gets units for elements 3 and 4; the pesticide one shows none
    // there.
    if (fertilizer) {
        c.units[3] = QStringLiteral("公斤");
        c.units[4] = QStringLiteral("元");
    }
    // Price, quantity and amount bought: fldj, flsl, flje (nydj, nysl, nyje).
    const Kind kind = fertilizer ? Kind::FL : Kind::NY;
    // The column prefix is the kind's code in lower case, so fertilizer columns become fldj, flsl,
    // flje, and pesticide columns become nydj, nysl, nyje.
    const QString code = kindCode(kind).toLower();
    lookUps(c, kind, {code + QStringLiteral("dj"), code + QStringLiteral("sl"), code + QStringLiteral("je")},
            {code + QStringLiteral("cd"), code + QStringLiteral("date")});
    c.noRecordsMessage = QStringLiteral("请先进行%1信息登记！").arg(material);
    c.noDetailsMessage = QStringLiteral("请先建立%1信息！").arg(material);
    return c;
}

// The worker chooser of the labour entries (Combo2, beside the plot) and payments (Combo1): the worker's
// phone tells two workers of one name apart; the day and piece rates in force are copied with the record.
ChooserDescription workerChooser(const char *arrayName)
{
    ChooserDescription c;
    // The same description serves two slots; the array name decides whether the worker fills
    // Combo1 (payments) or Combo2 (labour).
    c.arrayName = QString::fromLatin1(arrayName);
    c.title = QStringLiteral("工人信息");
    c.idName = QStringLiteral("工人编号");
    c.labels[1] = QStringLiteral("工人姓名:");
    c.labels[2] = QStringLiteral("联系电话:");
    c.labels[3] = QStringLiteral("日 工 资:");
    c.labels[4] = QStringLiteral("计件单价:");
    c.units[3] = QStringLiteral("元/天");
    c.units[4] = QStringLiteral("元");
    // Elements 2 to 4 are the phone, the day rate and the piece rate. The labour form copies 3 and
    // 4 into ygrgz and ygjjdj, and its wage is worked out from them.
    lookUps(c, Kind::GR, {QStringLiteral("grdh"), QStringLiteral("grrgz"), QStringLiteral("grjjdj")},
            {QStringLiteral("grdh"), QStringLiteral("grdate")});
    c.noRecordsMessage = QStringLiteral("请先进行工人信息登记！");
    c.noDetailsMessage = QStringLiteral("请先建立工人信息！");
    return c;
}

FieldDescription choice(const char *name, const char *label, int maxLength, int row, Place place,
                        std::initializer_list<const char *> items, const char *initial = "")
{
    // A choice field's items are the suggested texts. The initial text defaults to none and is set
    // only where a form passes one, such as "在职" for the worker state.
    FieldDescription f{QString::fromUtf8(name), FieldType::Choice, QString::fromUtf8(label), {}, maxLength,
                       Filter::None, true, false, row, place, {}};
    for (const char *item : items)
        f.items << QString::fromUtf8(item);
    f.initial = QString::fromUtf8(initial);
    return f;
}

// %1 is filled in when the question is asked. The master forms and the worker form use this
// question, and those are the forms that also set nameField.
const QString MasterDeleteQuestion = QStringLiteral("是否要删除 %1 这条信息？");

// What the three master forms (plots, fertilizers, pesticides) share: the name field leads, a duplicate and
// a finished add put the focus there, the amount is quantity × price, a vanished record disables the buttons.
EntryDescription masterForm(EntryDescription s)
{
    // These settings are applied after the kind's own, so any value a kind function set for these
    // members is overwritten here.
    s.duplicateFocus = QStringLiteral("txtName");
    s.focusAfterAdd = QStringLiteral("txtName");
    s.nameField = QStringLiteral("txtName");
    s.deleteQuestion = MasterDeleteQuestion;
    s.vanishedDisablesButtons = true;
    // The amount field txtJE is quantity txtSL times price txtDJ; for example, 100 trees at 2.5
    // gives 250 in the plot form.
    s.amount = AmountRule{QStringLiteral("txtJE"), QStringLiteral("txtSL"), QStringLiteral("txtDJ")};
    return s;
}

// What the fertilizer and pesticide purchases share besides: where the form opens and how it validates.
EntryDescription purchaseForm(EntryDescription s, const QString &material)
{
    // Placement is set before masterForm, which leaves placement alone, so the purchase forms open
    // where the window system puts them.
    s.placement = Placement::SystemDefault;
    // The whole validation list is replaced, so a purchase kind's own list would be lost. The
    // ComZL step refuses a category typed in that is not in the list.
    s.validation = {
        {QStringLiteral("txtName"), Check::Empty, QStringLiteral("请填写%1名称！").arg(material), Icon::Information},
        {QStringLiteral("ComZL"), Check::NotInKindList, QStringLiteral("请在列表中选择所属类别！"), Icon::Exclamation},
        empty("ComDate", "请选择购买日期！"),
        notDate("ComDate", "购买日期应输入日期格式!"),
    };
    return masterForm(s);
}

EntryDescription plots()
{
    EntryDescription s;
    s.kind = Kind::YD;
    s.placement = Placement::CentredOnScreen;
    // row and place lay fields out in pairs: Left and Right share a row, and Full takes the whole
    // row.
    s.fields = {
        text("txtName", "园地名称:", 20, 1, Place::Left),
        number("txtMZ", "园地面积:", "(亩)", 20, Filter::Decimal, 1, Place::Right, true),
        text("txtTR", "土壤情况:", 20, 2, Place::Left),
        text("txtPZ", "种植品种:", 20, 2, Place::Right),
        number("txtSL", "种植数量:", "(棵)", 10, Filter::Integer, 3, Place::Left, true),
        number("txtDJ", "购苗单价:", "(元)", 10, Filter::Decimal, 3, Place::Right, true),
        number("txtJE", "购苗金额:", "(元)", 20, Filter::Decimal, 4, Place::Left, true),
        number("txtFY", "种植费用:", "(元)", 20, Filter::Decimal, 4, Place::Right, true),
        date("ComDate", "种植日期:", 5, Place::Left, "txtMemo"),
        memo(6),
    };
    // Columns are listed in table order after the ID; columnProblems refuses an out-of-order or
    // missing column when the descriptions are first built.
    s.columns = sources(s.kind, {{"ydName", "txtName"}, {"ydmz", "txtMZ"}, {"ydtr", "txtTR"}, {"ydpz", "txtPZ"},
                                 {"ydsl", "txtSL"}, {"yddj", "txtDJ"}, {"ydje", "txtJE"}, {"ydfy", "txtFY"},
                                 {"yddate", "ComDate"}, {"ydmemo", "txtMemo"}});
    s.validation = {
        empty("txtName", "请填写园地名称！"),
        empty("txtPZ", "种植品种不能为空！"),
        empty("ComDate", "请选择种植日期！"),
        notDate("ComDate", "种植日期应输入日期格式!"),
    };
    // Two plots are reported as duplicates when all five of these columns match, so the same name
    // with a different date or variety can still be added.
    s.duplicateColumns = columns(s.kind, {"ydName", "ydpz", "yddate", "ydmemo", "ydtr"});
    // The fields emptied after an add, in this order.
    s.emptyingOrder = names({"txtName", "ComDate", "txtMZ", "txtTR", "txtPZ", "txtSL", "txtDJ", "txtJE", "txtFY",
                             "txtMemo"});
    return masterForm(s);
}

EntryDescription fertilizers()
{
    EntryDescription s;
    s.kind = Kind::FL;
    s.fields = {
        text("txtName", "肥料名称:", 20, 1, Place::Left),
        kindList("所属类别:", 1, Place::Right),
        text("txtCD", "产地厂商:", 20, 2, Place::Left),
        number("txtSL", "数    量:", "(kg)", 10, Filter::Decimal, 2, Place::Right, true),
        number("txtDJ", "单    价:", "(元)", 10, Filter::Decimal, 3, Place::Left, true),
        number("txtJE", "金    额:", "(元)", 20, Filter::Decimal, 3, Place::Right, true),
        text("txtDD", "购买地点:", 50, 4, Place::Left),
        date("ComDate", "购买日期:", 4, Place::Right, "txtMemo"),
        memo(5),
    };
    // The category column flzl takes the ComZL list's text.
    s.columns = sources(s.kind, {{"flName", "txtName"}, {"flzl", "ComZL"}, {"flcd", "txtCD"}, {"flsl", "txtSL"},
                                 {"fldj", "txtDJ"}, {"flje", "txtJE"}, {"fldd", "txtDD"}, {"fldate", "ComDate"},
                                 {"flmemo", "txtMemo"}});
    // The duplicate check leaves out the quantity, price and amount, so a repeat purchase of the
    // same goods on the same day from the same place with the same memo is refused whatever it
    // cost.
    s.duplicateColumns = columns(s.kind, {"flName", "flzl", "flcd", "fldd", "fldate", "flmemo"});
    s.emptyingOrder = names({"txtName", "ComDate", "ComZL", "txtCD", "txtSL", "txtDJ", "txtJE", "txtDD", "txtMemo"});
    return purchaseForm(s, QStringLiteral("肥料"));
}

EntryDescription pesticides()
{
    EntryDescription s;
    s.kind = Kind::NY;
    s.fields = {
        text("txtName", "农药名称:", 20, 1, Place::Left),
        kindList("所属类别:", 1, Place::Right),
        text("txtCD", "产地厂商:", 20, 2, Place::Left),
        text("txtDW", "计量单位:", 5, 2, Place::Right),
        number("txtSL", "购买数量:", "", 10, Filter::Decimal, 3, Place::Left, true),
        number("txtDJ", "单    价:", "(元)", 10, Filter::Decimal, 3, Place::Right, true),
        number("txtJE", "购买金额:", "(元)", 20, Filter::Decimal, 4, Place::Left, true),
        text("txtDD", "购买地点:", 50, 4, Place::Right),
        date("ComDate", "购买日期:", 5, Place::Left, "txtMemo"),
        memo(6),
    };
    s.columns = sources(s.kind, {{"nyName", "txtName"}, {"nyzl", "ComZL"}, {"nycd", "txtCD"}, {"nydw", "txtDW"},
                                 {"nysl", "txtSL"}, {"nydj", "txtDJ"}, {"nyje", "txtJE"}, {"nydd", "txtDD"},
                                 {"nydate", "ComDate"}, {"nymemo", "txtMemo"}});
    // Unlike fertilizers, the unit column nydw is part of what makes two pesticide purchases the
    // same.
    s.duplicateColumns = columns(s.kind, {"nyName", "nyzl", "nydw", "nycd", "nydd", "nydate", "nymemo"});
    s.emptyingOrder = names({"txtName", "ComDate", "ComZL", "txtCD", "txtSL", "txtDJ", "txtJE", "txtDD", "txtDW",
                             "txtMemo"});
    // The pesticide name and purchase date columns go to the safety checks; the other two slots
    // are left empty.
    s.safety = SafetyChecks{Schema::column(kindTable(s.kind), QStringLiteral("nyName")), {}, {},
                            Schema::column(kindTable(s.kind), QStringLiteral("nydate"))};
    return purchaseForm(s, QStringLiteral("农药"));
}

// Fertilizing and spraying: twins that differ in texts, the material and whether the value is computed.
EntryDescription applications(Kind kind)
{
    // SF is fertilizing; every other kind passed here is treated as spraying (SY).
    const bool fertilizing = kind == Kind::SF;
    EntryDescription s;
    s.kind = kind;
    // Fertilizing opens centred on the screen, while spraying opens where the window system puts
    // it.
    s.placement = fertilizing ? Placement::CentredOnScreen : Placement::SystemDefault;
    // The plot and material choosers stand side by side, and the work fields go in a frame below
    // titled by workFrameTitle.
    s.plotFrame = PlotFrame::Beside;
    s.plot = plotChooser(fertilizing ? "施肥面积:" : "用药面积:");
    s.material = materialChooser(fertilizing);
    s.workFrameTitle = fertilizing ? QStringLiteral("施肥信息") : QStringLiteral("用药信息");
    s.fields = {
        number("txtSL", fertilizing ? "施肥数量:" : "用药数量:", fertilizing ? "(kg)" : "(ml/g)", 8, Filter::Decimal, 1,
               Place::Left, false),
        number("txtJE", fertilizing ? "施肥总额:" : "用药总额:", "(元)", 15, Filter::Decimal, 1, Place::Right, false),
        date("ComDate", fertilizing ? "施肥日期:" : "用药日期:", 2, Place::Left, "txtMemo"),
        memo(3),
    };
    // The copied plot (sfyd…/syyd…) and material (sffl…/syny…), then the work itself.
    const QString c = kindCode(kind).toLower();
    // The materialKind result is dereferenced unchecked, so this must only be called for kinds
    // that have a material kind. For fertilizing, c is "sf" and m is "sffl", giving sfflid,
    // sfflName and so on.
    const QString m = c + kindCode(*Kinds::materialKind(kind)).toLower();
    // The area (Combo1_3) comes before the variety (Combo1_2), following the table's column order;
    // the material's quantity likewise comes before its price.
    s.columns = sources(kind,
                        {{c + "ydid", "Combo1_0"}, {c + "ydName", "Combo1_1"}, {c + "ydmz", "Combo1_3"},
                         {c + "ydpz", "Combo1_2"}, {c + "ydsl", "Combo1_4"}, {m + "id", "Combo2_0"},
                         {m + "Name", "Combo2_1"}, {m + "sl", "Combo2_3"}, {m + "dj", "Combo2_2"},
                         {m + "je", "Combo2_4"}, {c + "sl", "txtSL"}, {c + "je", "txtJE"}, {c + "date", "ComDate"},
                         {c + "memo", "txtMemo"}},
                        fertilizing ? QStringLiteral("sfje") : QString());
    // The order of these steps decides which missing value is reported first: the plot, then the
    // material, the quantity, and the date.
    s.validation = {
        empty("Combo1_1", "请选择园地！"),
        fertilizing ? empty("Combo2_1", "请选择肥料！") : empty("Combo2_1", "请选择农药！"),
        fertilizing ? empty("txtSL", "施肥数量不能为空！") : empty("txtSL", "用药数量不能为空！"),
        fertilizing ? empty("ComDate", "请选择施肥日期！") : empty("ComDate", "请选择用药日期！"),
        fertilizing ? notDate("ComDate", "施肥日期应输入日期格式!") : notDate("ComDate", "用药日期应输入日期格式!"),
    };
    // Records match as duplicates on plot name and variety, material name, date and memo, not on
    // quantity.
    s.duplicateColumns = columns(kind, {c + "ydName", c + "ydpz", m + "Name", c + "date", c + "memo"});
    s.duplicateFocus = QStringLiteral("Combo1_1");
    // After an add, the plot and material stay chosen and only the work fields are emptied, so
    // several days on one plot are entered quickly.
    s.emptyingOrder = names({"ComDate", "txtSL", "txtJE", "txtMemo"});
    s.focusAfterAdd = QStringLiteral("txtSL");
    s.deleteQuestion = fertilizing ? QStringLiteral("是否要删除当前这条施肥信息？")
                                   : QStringLiteral("是否要删除当前这条用药信息？");
    if (fertilizing)
        s.amount = AmountRule{QStringLiteral("txtJE"), QStringLiteral("txtSL"), QStringLiteral("Combo2_2")};
    else
        s.safety = SafetyChecks{Schema::column(kindTable(kind), m + "Name"), {},
                                Schema::column(kindTable(kind), c + "ydName"), Schema::column(kindTable(kind), c + "date")};
    return s;
}

EntryDescription otherWork()
{
    EntryDescription s;
    s.kind = Kind::QT;
    s.placement = Placement::SystemDefault;
    // The plot chooser spans the form above the work frame instead of standing beside it.
    s.plotFrame = PlotFrame::Across;
    s.plot = plotChooser("园地面积:");
    s.workFrameTitle = QStringLiteral("工作信息");
    s.fields = {
        text("txtName", "工作名称:", 20, 1, Place::Full),
        text("txtNY", "工作内容:", 100, 2, Place::Full),
        date("ComStartDate", "开始日期:", 3, Place::Left, "txtTS", false),
        number("txtTS", "工作天数:", "", 10, Filter::Decimal, 3, Place::Right, false),
        date("ComEndDate", "结束日期:", 4, Place::Left, "txtFY", false),
        number("txtFY", "所需费用:", "", 10, Filter::Decimal, 4, Place::Right, false),
        memo(5),
    };
    // Variety before area here, unlike the other plot records.
    s.columns = sources(s.kind,
                        {{"qtydid", "Combo1_0"}, {"qtydName", "Combo1_1"}, {"qtydpz", "Combo1_2"},
                         {"qtydmz", "Combo1_3"}, {"qtydsl", "Combo1_4"}, {"qtname", "txtName"}, {"qtny", "txtNY"},
                         {"qtts", "txtTS"}, {"qtfy", "txtFY"}, {"qtstartdate", "ComStartDate"},
                         {"qtenddate", "ComEndDate"}, {"qtmemo", "txtMemo"}},
                        QStringLiteral("qtfy"));
    // Both dates are checked for emptiness before either is checked for format.
    s.validation = {
        empty("Combo1_1", "请选择园地！"),
        empty("txtName", "工作名称不能为空！"),
        empty("txtNY", "工作内容不能为空！"),
        empty("ComStartDate", "请选择开始日期！"),
        empty("txtTS", "工作天数不能为空！"),
        empty("ComEndDate", "请选择结束日期！"),
        notDate("ComStartDate", "开始日期应输入日期格式!"),
        notDate("ComEndDate", "结束日期应输入日期格式!"),
    };
    s.duplicateColumns = columns(s.kind, {"qtydName", "qtydpz", "qtname", "qtstartdate", "qtenddate", "qtmemo"});
    s.duplicateFocus = QStringLiteral("txtName");
    // After an add, only the plot choice stays.
    s.emptyingOrder = names({"ComStartDate", "ComEndDate", "txtName", "txtTS", "txtNY", "txtFY", "txtMemo"});
    s.focusAfterAdd = QStringLiteral("txtName");
    s.deleteQuestion = QStringLiteral("是否要删除当前这条工作信息？");
    return s;
}

EntryDescription income()
{
    EntryDescription s;
    s.kind = Kind::SR;
    // The income form opens centred on the window that opened it.
    s.placement = Placement::CentredOnOpener;
    s.plotFrame = PlotFrame::Across;
    s.plot = plotChooser("园地面积:");
    s.workFrameTitle = QStringLiteral("收入信息");
    s.fields = {
        text("txtName", "收入名称:", 20, 1, Place::Left),
        number("txtJE", "收入金额:", "", 15, Filter::Decimal, 1, Place::Right, false),
        date("ComDate", "收入日期:", 2, Place::Left, "txtMemo"),
        memo(3),
    };
    s.columns = sources(s.kind, {{"srydid", "Combo1_0"}, {"srydName", "Combo1_1"}, {"srydmz", "Combo1_3"},
                                 {"srydpz", "Combo1_2"}, {"srydsl", "Combo1_4"}, {"srname", "txtName"},
                                 {"srje", "txtJE"}, {"srdate", "ComDate"}, {"srmemo", "txtMemo"}});
    s.validation = {
        empty("Combo1_1", "请选择园地！"),
        empty("txtName", "收入名称不能为空！"),
        empty("txtJE", "收入金额不能为空！"),
        empty("ComDate", "请选择收入日期！"),
        notDate("ComDate", "收入日期应输入日期格式!"),
    };
    s.duplicateColumns = columns(s.kind, {"srydName", "srydpz", "srname", "srdate", "srmemo"});
    s.duplicateFocus = QStringLiteral("txtName");
    s.emptyingOrder = names({"ComDate", "txtName", "txtJE", "txtMemo"});
    s.focusAfterAdd = QStringLiteral("txtName");
    s.deleteQuestion = QStringLiteral("是否要删除当前这条收入信息？");
    // The plot name and income date columns go to the safety checks; the first and third slots are
    // left empty.
    s.safety = SafetyChecks{{}, Schema::column(kindTable(s.kind), QStringLiteral("srydName")), {},
                            Schema::column(kindTable(s.kind), QStringLiteral("srdate"))};
    return s;
}

// Harvest lots: one plot, the variety picked, the weight and grade of the lot and its code.
EntryDescription harvest()
{
    EntryDescription s;
    s.kind = Kind::CS;
    s.placement = Placement::CentredOnOpener;
    s.plotFrame = PlotFrame::Across;
    s.plot = plotChooser("园地面积:");
    s.workFrameTitle = QStringLiteral("采收信息");
    // The lot code cannot be typed; its placeholder tells the user it is numbered when the lot is
    // saved.
    FieldDescription code = text("txtCode", "批次编号:", 40, 1, Place::Left);
    code.readOnly = true;
    code.placeholder = QStringLiteral("保存时自动编号");
    // The grade is built in full here instead of through choice(), with no initial text; its items
    // are the four grades.
    FieldDescription grade{QStringLiteral("ComDJ"), FieldType::Choice, QStringLiteral("等    级:"), {}, 10,
                           Filter::None, true, false, 3, Place::Left, {}};
    grade.items = names({"特级", "一级", "二级", "等外"});
    // The harvest-within-interval reason is read-only too; its placeholder says it is filled in at
    // save when the harvest falls in a pesticide safety interval.
    FieldDescription reason = text("txtReason", "间隔期内采收原因:", 200, 4, Place::Full);
    reason.readOnly = true;
    reason.placeholder = QStringLiteral("在农药安全间隔期内采收时，保存时填写");
    s.fields = {
        code,
        text("txtPZ", "采收品种:", 20, 1, Place::Right),
        date("ComDate", "采收日期:", 2, Place::Left, "txtSL"),
        number("txtSL", "采收数量:", "(kg)", 12, Filter::Decimal, 2, Place::Right, true),
        grade,
        text("txtRY", "采摘人员:", 50, 3, Place::Right),
        reason,
        memo(5),
    };
    // The variety column cspz comes from the typed field txtPZ, not from the plot's element 2, so
    // the variety picked can differ from the plot's recorded variety.
    s.columns = sources(s.kind, {{"csydid", "Combo1_0"}, {"csydName", "Combo1_1"}, {"csydmz", "Combo1_3"},
                                 {"cspz", "txtPZ"}, {"csydsl", "Combo1_4"}, {"cscode", "txtCode"},
                                 {"csdate", "ComDate"}, {"cssl", "txtSL"}, {"csdj", "ComDJ"}, {"csry", "txtRY"},
                                 {"csreason", "txtReason"}, {"csmemo", "txtMemo"}});
    // The quantity is first checked for emptiness, then for being above zero, so an empty field
    // gets the fill-in message rather than the positive-number one.
    s.validation = {
        empty("Combo1_1", "请选择园地！"),
        empty("txtPZ", "采收品种不能为空！"),
        empty("ComDate", "请选择采收日期！"),
        notDate("ComDate", "采收日期应输入日期格式!"),
        empty("txtSL", "采收数量不能为空！"),
        {QStringLiteral("txtSL"), Check::NotPositive, QStringLiteral("采收数量应大于0！"), Icon::Exclamation},
    };
    // The quantity and grade are part of the duplicate check, so two lots that differ only in
    // weight are both kept.
    s.duplicateColumns = columns(s.kind, {"csydName", "cspz", "csdate", "cssl", "csdj", "csry", "csmemo"});
    s.duplicateFocus = QStringLiteral("txtSL");
    // The plot, variety and date stay after an add, ready for the next lot of the same picking.
    s.emptyingOrder = names({"txtCode", "txtSL", "txtRY", "txtReason", "txtMemo"});
    s.focusAfterAdd = QStringLiteral("txtSL");
    s.deleteQuestion = QStringLiteral("是否要删除当前这条采收信息？");
    const QString table = kindTable(s.kind);
    // This check list has a fifth slot, the reason column csreason, which the other kinds' checks
    // lack.
    s.safety = SafetyChecks{{}, Schema::column(table, QStringLiteral("csydName")), {},
                            Schema::column(table, QStringLiteral("csdate")),
                            Schema::column(table, QStringLiteral("csreason"))};
    // The form names txtPZ as its plot-variety field.
    s.plotVarietyField = QStringLiteral("txtPZ");
    // The lot rules name the code, plot name, date and quantity columns, plus the quantity field
    // txtSL.
    s.lot = LotRules{Schema::column(table, QStringLiteral("cscode")), Schema::column(table, QStringLiteral("csydName")),
                     Schema::column(table, QStringLiteral("csdate")), Schema::column(table, QStringLiteral("cssl")),
                     QStringLiteral("txtSL")};
    return s;
}

// Workers: told apart by name and phone, paid by the day or by the piece. One who has records is kept,
// made inactive.
EntryDescription workers()
{
    EntryDescription s;
    s.kind = Kind::GR;
    s.placement = Placement::CentredOnScreen;
    s.fields = {
        text("txtName", "姓    名:", 20, 1, Place::Left),
        text("txtDH", "联系电话:", 20, 1, Place::Right),
        number("txtRGZ", "日 工 资:", "(元/天)", 10, Filter::Decimal, 2, Place::Left, true),
        number("txtJJDJ", "计件单价:", "(元)", 10, Filter::Decimal, 2, Place::Right, true),
        choice("ComJJDW", "计件单位:", 4, 3, Place::Left, {"筐", "公斤"}, "筐"),
        choice("ComBZ", "班    组:", 20, 3, Place::Right, {}),
        choice("ComZT", "状    态:", 4, 4, Place::Left, {"在职", "停用"}, "在职"),
        date("ComDate", "登记日期:", 4, Place::Right, "txtMemo"),
        memo(5),
    };
    s.columns = sources(s.kind, {{"grName", "txtName"}, {"grdh", "txtDH"}, {"grrgz", "txtRGZ"},
                                 {"grjjdj", "txtJJDJ"}, {"grjjdw", "ComJJDW"}, {"grbz", "ComBZ"}, {"grzt", "ComZT"},
                                 {"grdate", "ComDate"}, {"grmemo", "txtMemo"}});
    s.validation = {
        empty("txtName", "请填写工人姓名！"),
        {QStringLiteral("ComJJDW"), Check::NotInItems, QStringLiteral("请在列表中选择计件单位！"), Icon::Exclamation},
        {QStringLiteral("ComZT"), Check::NotInItems, QStringLiteral("请在列表中选择状态！"), Icon::Exclamation},
        empty("ComDate", "请选择登记日期！"),
        notDate("ComDate", "登记日期应输入日期格式!"),
    };
    // Only the name and phone decide whether two workers are duplicates, and on a duplicate the
    // focus goes to the phone.
    s.duplicateColumns = columns(s.kind, {"grName", "grdh"});
    s.duplicateFocus = QStringLiteral("txtDH");
    // Unit, crew and state stay as they were for the next worker, who is often paid alike.
    s.emptyingOrder = names({"txtName", "txtDH", "txtRGZ", "txtJJDJ", "txtMemo"});
    s.focusAfterAdd = QStringLiteral("txtName");
    s.nameField = QStringLiteral("txtName");
    s.deleteQuestion = MasterDeleteQuestion;
    s.vanishedDisablesButtons = true;
    // A worker whose ID appears in the labour (yggrid), payment (gzgrid) or settlement (jqgrid)
    // tables is not deleted. The user is asked instead whether ComZT should be set to "停用".
    s.keptWhenReferenced = KeptWhenReferenced{
        {{Schema::LabourTable, QStringLiteral("yggrid")},
         {Schema::PaymentTable, QStringLiteral("gzgrid")},
         {Schema::SettlementTable, QStringLiteral("jqgrid")}},
        QStringLiteral("ComZT"),
        QStringLiteral("停用"),
        QStringLiteral("工人“%1”已有用工或工资记录，不能删除。\n\n是否改为停用？停用的工人不再列入用工记录表，以往的记录保持不变。")};
    return s;
}

// One worker's work on one plot on one day: days at the day rate, pieces at the piece rate, both copied
// from the worker when the entry is made and kept with it.
EntryDescription labour()
{
    EntryDescription s;
    s.kind = Kind::YG;
    s.placement = Placement::CentredOnOpener;
    s.plotFrame = PlotFrame::Beside;
    s.plot = plotChooser("园地面积:");
    s.material = workerChooser("Combo2");
    s.workFrameTitle = QStringLiteral("用工信息");
    // The wage is read-only because the amount rule below fills it.
    FieldDescription amount = number("txtJE", "工    资:", "(元)", 15, Filter::Decimal, 3, Place::Left, true);
    amount.readOnly = true;
    // The lot list starts empty; plotLotsField marks it as the field for the chosen plot's harvest
    // lots.
    FieldDescription lot = choice("ComPC", "采收批次:", 40, 3, Place::Right, {});
    lot.placeholder = QStringLiteral("按件采摘时可填");
    s.fields = {
        choice("ComName", "工作内容:", 20, 1, Place::Left, {"修剪", "疏花疏果", "套袋", "采收", "施肥", "打药", "除草"}),
        date("ComDate", "用工日期:", 1, Place::Right, "txtTS"),
        number("txtTS", "天    数:", "(天)", 6, Filter::Decimal, 2, Place::Left, true),
        number("txtJS", "计件数量:", "", 10, Filter::Decimal, 2, Place::Right, true),
        amount,
        lot,
        memo(4),
    };
    // The worker columns come first here, before the plot columns, following the table's order;
    // the day and piece rates in force are stored with each entry.
    s.columns = sources(s.kind,
                        {{"yggrid", "Combo2_0"}, {"yggrName", "Combo2_1"}, {"yggrdh", "Combo2_2"},
                         {"ygydid", "Combo1_0"}, {"ygydName", "Combo1_1"}, {"ygydmz", "Combo1_3"},
                         {"ygydpz", "Combo1_2"}, {"ygydsl", "Combo1_4"}, {"ygname", "ComName"}, {"ygdate", "ComDate"},
                         {"ygts", "txtTS"}, {"ygrgz", "Combo2_3"}, {"ygjs", "txtJS"}, {"ygjjdj", "Combo2_4"},
                         {"ygje", "txtJE"}, {"ygcode", "ComPC"}, {"ygmemo", "txtMemo"}});
    s.validation = {
        empty("Combo1_1", "请选择园地！"),
        empty("Combo2_1", "请选择工人！"),
        empty("ComName", "工作内容不能为空！"),
        empty("ComDate", "请选择用工日期！"),
        notDate("ComDate", "用工日期应输入日期格式!"),
        {QStringLiteral("txtTS"), Check::Empty, QStringLiteral("天数和计件数量不能都为空！"), Icon::Information,
         QStringLiteral("txtJS")},
        // One entry is one worker's one day on one plot: a day split over plots is several entries.
        {QStringLiteral("txtTS"), Check::AboveMaximum, QStringLiteral("一条用工记录的天数不能超过1天！"),
         Icon::Exclamation, {}, 1},
        {QStringLiteral("ComPC"), Check::UnknownLot, QStringLiteral("没有这个采收批次，请在列表中选择！"),
         Icon::Exclamation},
    };
    // The duplicate check includes the days and pieces, so two half days on the same plot and day
    // are the same entry unless the memo or lot differs.
    s.duplicateColumns = columns(s.kind, {"yggrName", "yggrdh", "ygydName", "ygname", "ygdate", "ygts", "ygjs",
                                          "ygcode", "ygmemo"});
    s.duplicateFocus = QStringLiteral("txtTS");
    s.emptyingOrder = names({"txtTS", "txtJS", "txtJE", "ComPC", "txtMemo"});
    s.focusAfterAdd = QStringLiteral("txtTS");
    s.deleteQuestion = QStringLiteral("是否要删除当前这条用工记录？");
    s.plotLotsField = QStringLiteral("ComPC");
    // The wage rule names txtJE, then days txtTS with the day rate Combo2_3, then pieces txtJS
    // with the piece rate Combo2_4.
    s.amount = AmountRule{QStringLiteral("txtJE"), QStringLiteral("txtTS"), QStringLiteral("Combo2_3"),
                          QStringLiteral("txtJS"), QStringLiteral("Combo2_4"), true, true};
    return s;
}

// Money handed to a worker: an advance during the season (预支) or the payment that settles (结算).
EntryDescription payments()
{
    EntryDescription s;
    s.kind = Kind::GZ;
    s.placement = Placement::CentredOnOpener;
    s.plotFrame = PlotFrame::Across;
    // The worker fills the plot chooser's slot, so its elements are Combo1_0 to Combo1_2 here.
    s.plot = workerChooser("Combo1");
    s.workFrameTitle = QStringLiteral("付款信息");
    s.fields = {
        choice("ComLB", "类    别:", 4, 1, Place::Left, {"预支", "结算"}, "预支"),
        number("txtJE", "金    额:", "(元)", 15, Filter::Decimal, 1, Place::Right, true),
        date("ComDate", "付款日期:", 2, Place::Left, "txtMemo"),
        memo(3),
    };
    s.columns = sources(s.kind, {{"gzgrid", "Combo1_0"}, {"gzgrName", "Combo1_1"}, {"gzgrdh", "Combo1_2"},
                                 {"gzlb", "ComLB"}, {"gzje", "txtJE"}, {"gzdate", "ComDate"}, {"gzmemo", "txtMemo"}},
                        QStringLiteral("gzje"));
    // The checks on the amount run in turn: present, above zero, and, per its message, at most two
    // decimals (12.34 passes; 12.345 is refused).
    s.validation = {
        empty("Combo1_1", "请选择工人！"),
        {QStringLiteral("ComLB"), Check::NotInItems, QStringLiteral("请在列表中选择类别！"), Icon::Exclamation},
        empty("txtJE", "金额不能为空！"),
        {QStringLiteral("txtJE"), Check::NotPositive, QStringLiteral("金额应大于0！"), Icon::Exclamation},
        {QStringLiteral("txtJE"), Check::FinerThanCents, QStringLiteral("金额最多精确到分（两位小数）！"), Icon::Exclamation},
        empty("ComDate", "请选择付款日期！"),
        notDate("ComDate", "付款日期应输入日期格式!"),
    };
    s.duplicateColumns = columns(s.kind, {"gzgrName", "gzgrdh", "gzlb", "gzje", "gzdate", "gzmemo"});
    s.duplicateFocus = QStringLiteral("txtJE");
    // Only the amount and memo are emptied, so the next payment keeps the worker, category and
    // date.
    s.emptyingOrder = names({"txtJE", "txtMemo"});
    s.focusAfterAdd = QStringLiteral("txtJE");
    s.deleteQuestion = QStringLiteral("是否要删除当前这条付款记录？");
    return s;
}

// A task of the season plan: one plot, one day, one work with the material planned and the quantity for
// the plot. The plan window makes tasks by the series; this form changes one.
EntryDescription planTask()
{
    EntryDescription s;
    s.kind = Kind::JH;
    s.placement = Placement::CentredOnOpener;
    s.plotFrame = PlotFrame::Across;
    s.plot = plotChooser("园地面积:");
    s.workFrameTitle = QStringLiteral("计划信息");
    // The planned material is optional; its ID lives in the hidden txtNZID field beside it.
    FieldDescription material = choice("ComNZ", "计划农资:", 20, 2, Place::Left, {});
    material.placeholder = QStringLiteral("可不填");
    FieldDescription materialId = text("txtNZID", "农资编号", 16, 2, Place::Left);
    materialId.hidden = true;
    // The linked record and plan series travel with the row in hidden fields; rows and places are
    // still given because every field description carries them.
    FieldDescription record = text("txtJLID", "关联记录", 16, 4, Place::Left);
    record.hidden = true;
    FieldDescription series = text("txtXL", "计划系列", 16, 4, Place::Left);
    series.hidden = true;
    // The repeat rule is shown but cannot be edited here.
    FieldDescription rule = text("txtGZ", "重复规则:", 50, 5, Place::Full);
    rule.readOnly = true;
    s.fields = {
        choice("ComLX", "工作类别:", 4, 1, Place::Left, {"施肥", "用药", "其他工作"}, "施肥"),
        text("txtName", "工作名称:", 20, 1, Place::Right),
        material,
        materialId,
        number("txtSL", "每园数量:", "", 10, Filter::Decimal, 2, Place::Right, true),
        date("ComDate", "计划日期:", 3, Place::Left, "ComZT"),
        choice("ComZT", "状    态:", 4, 3, Place::Right, {"计划", "完成", "跳过"}, "计划"),
        text("txtYY", "跳过原因:", 50, 4, Place::Full),
        record,
        series,
        rule,
        memo(6),
    };
    // Every hidden field has a column too, since columnProblems requires a source for each column
    // after the ID.
    s.columns = sources(s.kind, {{"jhydid", "Combo1_0"}, {"jhydName", "Combo1_1"}, {"jhlx", "ComLX"},
                                 {"jhname", "txtName"}, {"jhdate", "ComDate"}, {"jhnzid", "txtNZID"},
                                 {"jhnzName", "ComNZ"}, {"jhsl", "txtSL"}, {"jhzt", "ComZT"}, {"jhyy", "txtYY"},
                                 {"jhjlid", "txtJLID"}, {"jhxl", "txtXL"}, {"jhgz", "txtGZ"}, {"jhmemo", "txtMemo"}});
    s.validation = {
        empty("Combo1_1", "请选择园地！"),
        {QStringLiteral("ComLX"), Check::NotInItems, QStringLiteral("请在列表中选择工作类别！"), Icon::Exclamation},
        empty("ComDate", "请选择计划日期！"),
        notDate("ComDate", "计划日期应输入日期格式!"),
        {QStringLiteral("ComZT"), Check::NotInItems, QStringLiteral("请在列表中选择状态！"), Icon::Exclamation},
    };
    // The planned quantity and state are not part of what makes two tasks the same.
    s.duplicateColumns = columns(s.kind, {"jhydName", "jhlx", "jhname", "jhdate", "jhnzName", "jhmemo"});
    s.duplicateFocus = QStringLiteral("ComDate");
    s.emptyingOrder = names({"ComDate", "txtSL", "txtYY", "txtMemo"});
    s.focusAfterAdd = QStringLiteral("ComDate");
    s.deleteQuestion = QStringLiteral("是否要删除当前这项农事计划？");
    return s;
}

} // namespace

// The descriptions are built once, on first use, and kept for the program's life; callers hold
// references into this array.
const EntryDescription &description(Kind kind)
{
    static const std::array<EntryDescription, KindCount> all = [] {
        // The list's order must follow indexOf's order of kinds, because the lookup below indexes
        // by it.
        std::array<EntryDescription, KindCount> a{plots(),
                                                  fertilizers(),
                                                  pesticides(),
                                                  applications(Kind::SF),
                                                  applications(Kind::SY),
                                                  otherWork(),
                                                  income(),
                                                  harvest(),
                                                  workers(),
                                                  labour(),
                                                  payments(),
                                                  planTask()};
        // A description whose columns do not match its table stops the program at once, naming the
        // kind and every problem, instead of writing rows into the wrong columns.
        for (const EntryDescription &d : a)
            if (const QStringList problems = columnProblems(d); !problems.isEmpty())
                qFatal("entry description %s: %s", qPrintable(kindCode(d.kind)), qPrintable(problems.join("; ")));
        return a;
    }();
    return all[indexOf(kind)];
}

// Checks that the sources cover each table column after the ID exactly once and in table order. It
// returns one message per problem; an empty list means the mapping is sound.
QStringList columnProblems(const EntryDescription &description)
{
    // Position 0 is the ID, which no source may fill; sourcesOf counts the sources of each
    // position.
    const QStringList tableColumns = Schema::columnNames(kindTable(description.kind));
    QList<int> sourcesOf(tableColumns.size(), 0);
    QStringList problems;
    int previous = 0;
    for (const ColumnSource &source : description.columns) {
        const int at = source.column.position;
        // A position outside 1 to the last column is reported and not counted, so it cannot also
        // show up as out of order.
        if (at <= 0 || at >= tableColumns.size()) {
            problems << QStringLiteral("%1 is not a column after the ID").arg(source.column.name);
            continue;
        }
        // Only a column's first source is checked for order. With positions 1, 3, 2, the 2 comes
        // after the highest so far (3) and is reported. A second source of one column is reported
        // by the loop below instead.
        if (++sourcesOf[at] == 1 && at < previous)
            problems << QStringLiteral("%1 is out of table order").arg(source.column.name);
        // previous only grows, so one early high position makes every lower one after it out of
        // order.
        previous = qMax(previous, at);
    }
    // With a table of an ID and four columns and sources for 1, 2 and 4, column 3 is reported as
    // having no source; two sources for column 2 are reported as "has 2 sources".
    for (int at = 1; at < tableColumns.size(); ++at) {
        if (sourcesOf[at] == 0)
            problems << QStringLiteral("%1 has no source").arg(tableColumns[at]);
        else if (sourcesOf[at] > 1)
            problems << QStringLiteral("%1 has %2 sources").arg(tableColumns[at]).arg(sourcesOf[at]);
    }
    return problems;
}

} // namespace Entry
