/*
 * Builds the four statistics-form descriptions once and turns them into SQL text with bound
 * values. formRows holds each kind's literal data: captions, column names, widths and flags. build
 * resolves every column name through Schema and reads its type, so a grid or export column carries
 * its table position and number, money or date flags. all() builds the results into a
 * function-static array on first use, and describe and describeForm search it. The query functions
 * join a Description and a chosen Option into SQL: names come from Schema, and the user's text and
 * dates go in as "?" values.
 */
#include "data/statskinds.h"

#include "data/gateway.h"
#include "data/schema.h"

#include <algorithm>
#include <array>
#include <vector>

namespace StatsKinds {
namespace {

// One option button of a form. match decides how the report compares the typed text, and textBox
// says which box it reads.
struct OptionRow {
    const char *caption;
    const char *column;
    bool isDate;
    ReportMatch match;
    int textBox;
};

// One grid or export column by caption and column name. width matters only in export rows, and
// money only in grid rows.
struct ColumnRow {
    const char *caption;
    const char *column;
    int width; // export only
    bool money = false; // grid only: shown with two decimals
};

// The raw data of one form, in the order of the braced initialisers in formRows; build maps it
// field by field onto a Description.
struct FormRow {
    Kind kind;
    const char *caption;
    int designWidth, designHeight;
    std::vector<OptionRow> options;
    const char *rangeCaption;
    const char *gridCaption;
    std::vector<ColumnRow> grid;
    // Pairs of label caption and summed column, in label order; Count in place of a column asks
    // for the row count.
    std::vector<std::pair<const char *, const char *>> totals; // caption, summed column
    const char *orderColumn;
    const char *reportCommand;
    const char *reportName;
    const char *titleWord;
    int titleCharacters;
    std::vector<ColumnRow> exported;
    // Pairs of option number and the date column the export tests with it; option 0 matches
    // whatever option is chosen.
    std::vector<std::pair<int, const char *>> exportDates;
};

// Short aliases so that each option row of the table fits on one line.
constexpr auto B = ReportMatch::BeginsWith;
constexpr auto C = ReportMatch::Contains;
// Marks a total with no summed column: build gives it an empty column name, and totalsHead counts
// rows for it instead.
const char *const Count = "";

// Rows in the order FL, NY, QT, SR; all() places them into its array by position, not by kind.
std::vector<FormRow> formRows()
{
    return {
        {Kind::FL, "肥料信息统计查询", 11910, 8625,
         {{"按肥料名称", "flName", false, B, 1}, {"按肥料种类", "flzl", false, B, 1},
          {"按厂商产地", "flcd", false, B, 1}, {"按购买日期", "fldate", true, B, 1}},
         "购买日期区间设置【浏览、导出适用】", "浏览肥料信息",
         {{"肥料名称", "flName", 0}, {"所属分类", "flzl", 0}, {"产地厂商", "flcd", 0}, {"数量", "flsl", 0},
          {"单价", "fldj", 0, true}, {"金额", "flje", 0, true}, {"购买地点", "fldd", 0}, {"购买日期", "fldate", 0},
          {"备注", "flmemo", 0}},
         {{"项目合计:", Count}, {"数量合计:", "flsl"}, {"金额合计:", "flje"}},
         "fldate", "CmdFLBDate", "DataReportFLDate", "肥料信息表", 26,
         {{"肥料名称", "flName", 10}, {"所属分类", "flzl", 10}, {"产地厂商", "flcd", 8}, {"数量", "flsl", 6},
          {"单价", "fldj", 6}, {"金额", "flje", 6}, {"购买地点", "fldd", 8}, {"购买日期", "fldate", 10},
          {"备注", "flmemo", 11}},
         {{0, "fldate"}}},
        {Kind::NY, "农药信息统计查询", 11970, 8595,
         {{"按农药名称", "nyName", false, C, 1}, {"按农药分类", "nyzl", false, C, 1},
          {"按厂商产地", "nycd", false, C, 1}, {"按购买日期", "nydate", true, B, 1}},
         "购买日期区间设置【浏览、导出适用】", "浏览农药信息",
         {{"农药名称", "nyName", 0}, {"所属分类", "nyzl", 0}, {"产地厂商", "nycd", 0}, {"数量", "nysl", 0},
          {"单价", "nydj", 0, true}, {"金额", "nyje", 0, true}, {"购买地点", "nydd", 0}, {"购买日期", "nydate", 0},
          {"备注", "nymemo", 0}},
         {{"项目合计:", Count}, {"数量合计:", "nysl"}, {"金额合计:", "nyje"}},
         "nydate", "CmdNYTJB", "DataReportNYTJB", "农药信息表", 26,
         {{"农药名称", "nyName", 10}, {"所属分类", "nyzl", 14}, {"产地厂商", "nycd", 6}, {"单位", "nydw", 4},
          {"数量", "nysl", 4}, {"单价", "nydj", 4}, {"金额", "nyje", 6}, {"购买地点", "nydd", 8},
          {"购买日期", "nydate", 10}, {"备注", "nymemo", 8}},
         {{0, "nydate"}}},
        {Kind::QT, "其他工作信息统计查询", 11910, 8625,
         {{"按工作名称", "qtname", false, C, 1}, {"按工作内容", "qtny", false, C, 1},
          {"按开始日期", "qtstartdate", true, B, 2}, {"按结束日期", "qtenddate", true, B, 2}},
         "日期区间设置【浏览、导出适用】", "浏览其他工作信息",
         {{"工作名称", "qtname", 0}, {"工作内容", "qtny", 0}, {"园地名称", "qtydName", 0}, {"种植品种", "qtydpz", 0},
          {"果树数量", "qtydsl", 0}, {"开始日期", "qtstartdate", 0}, {"结束日期", "qtenddate", 0},
          {"所需天数", "qtts", 0}, {"所需费用", "qtfy", 0, true}},
         {{"项目合计:", Count}, {"天数合计:", "qtts"}, {"费用合计:", "qtfy"}},
         "qtstartdate", "CmdQTTJB", "DataReportQTTJB", "其他工作信息表", 28,
         {{"工作名称", "qtname", 10}, {"工作内容", "qtny", 14}, {"园地名称", "qtydName", 8}, {"种植品种", "qtydpz", 8},
          {"数量", "qtydsl", 4}, {"开始日期", "qtstartdate", 10}, {"结束日期", "qtenddate", 10}, {"天数", "qtts", 4},
          {"费用", "qtfy", 6}},
         {{3, "qtstartdate"}, {4, "qtenddate"}}},
        {Kind::SR, "收入信息统计查询", 11910, 8625,
         {{"按收入名称", "srname", false, C, 1}, {"按园地名称", "srydName", false, C, 1},
          {"按种植品种", "srydpz", false, C, 1}, {"按收入日期", "srdate", true, B, 1}},
         "收入日期区间设置【浏览、导出适用】", "浏览收入信息",
         {{"收入名称", "srname", 0}, {"收入金额", "srje", 0, true}, {"园地名称", "srydName", 0}, {"园地面积", "srydmz", 0},
          {"种植品种", "srydpz", 0}, {"种植数量", "srydsl", 0}, {"收入日期", "srdate", 0}},
         {{"项目合计:", Count}, {"收入合计:", "srje"}},
         "srdate", "CmdSRTJB", "DataReportSRTJB", "收入信息表", 26,
         {{"收入名称", "srname", 14}, {"收入金额", "srje", 10}, {"园地名称", "srydName", 12}, {"园地面积", "srydmz", 8},
          {"种植品种", "srydpz", 12}, {"种植数量", "srydsl", 10}, {"收入日期", "srdate", 10}},
         {{0, "srdate"}}},
    };
}

const QString NoRecords = QStringLiteral("数据库中没有记录!");
// Given to date options, whose report can also find nothing because the typed text is not in the
// date's form.
const QString NoRecordsOrBadDate = QStringLiteral("数据库中没有记录或输入的日期格式错误。");
// A date option's report takes the dates that begin with the typed text.
const QString DateHint = QStringLiteral("日期的开头，如 2024-03");

// Copies one row into a Description, resolving each column name through Schema::column and keeping
// the name Schema gives back. Flags that depend on the column's type come from the schema rather
// than the table: FL's unit price is marked money, yet it shows with two decimals only if the
// schema types fldj as Number.
Description build(const FormRow &row)
{
    Description d;
    d.kind = row.kind;
    d.table = kindTable(row.kind);
    // frm, the kind's code and TJB; describeForm matches this name ignoring case.
    d.formName = QStringLiteral("frm") + kindCode(row.kind) + QStringLiteral("TJB");
    d.caption = QString::fromUtf8(row.caption);
    d.designWidth = row.designWidth;
    d.designHeight = row.designHeight;
    const QList<Schema::Column> &columns = Schema::table(d.table).columns;
    const auto ref = [&](const char *name) { return Schema::column(d.table, QString::fromUtf8(name)); };
    const auto typeOf = [&](const Schema::ColumnRef &c) { return columns.at(c.position).type; };
    // Options are numbered from 1 in table order, so the first row becomes Option1.
    int number = 0;
    for (const OptionRow &o : row.options)
        d.options.append({++number, QString::fromUtf8(o.caption), ref(o.column).name, o.isDate, o.match,
                          o.isDate ? NoRecordsOrBadDate : NoRecords, o.textBox, o.isDate ? DateHint : QString()});
    // True only for other work (QT), whose two date options read box 2.
    d.hasText2 = std::any_of(row.options.begin(), row.options.end(), [](const OptionRow &o) { return o.textBox == 2; });
    d.rangeCaption = QString::fromUtf8(row.rangeCaption);
    d.gridCaption = QString::fromUtf8(row.gridCaption);
    for (const ColumnRow &c : row.grid) {
        const Schema::ColumnRef column = ref(c.column);
        const bool isNumber = typeOf(column) == Schema::ColumnType::Number;
        // isMoney needs a numeric column as well as the row's money flag.
        d.gridColumns.append({QString::fromUtf8(c.caption), column.position, isNumber, isNumber && c.money});
    }
    for (const auto &[caption, column] : row.totals)
        d.totals.append({QString::fromUtf8(caption), *column ? ref(column).name : QString()});
    d.orderColumn = ref(row.orderColumn).name;
    // The report orders by the same date column as the grid for every kind built here.
    d.reportOrderColumn = d.orderColumn;
    // Command and report names are plain ASCII identifiers, so Latin-1 decoding is enough.
    d.reportCommand = QString::fromLatin1(row.reportCommand);
    d.reportName = QString::fromLatin1(row.reportName);
    d.titleWord = QString::fromUtf8(row.titleWord);
    d.titleCharacters = row.titleCharacters;
    for (const ColumnRow &c : row.exported) {
        const Schema::ColumnRef column = ref(c.column);
        const Schema::ColumnType type = typeOf(column);
        // Both stored date forms, Date and DateText, are flagged as dates for export.
        d.exportColumns.append({QString::fromUtf8(c.caption), column.position, c.width, type == Schema::ColumnType::Number,
                                type == Schema::ColumnType::Date || type == Schema::ColumnType::DateText});
    }
    for (const auto &[option, column] : row.exportDates)
        d.exportDates.append({option, ref(column).name});
    return d;
}

// The lambda runs once, on the first call; every later call returns the same array, so pointers
// into it stay valid.
const std::array<Description, 4> &all()
{
    static const std::array<Description, 4> descriptions = [] {
        std::array<Description, 4> a;
        const std::vector<FormRow> rows = formRows();
        for (size_t i = 0; i < rows.size(); ++i)
            a[i] = build(rows[i]);
        return a;
    }();
    return descriptions;
}

QString where(const Description &d, const Option &option)
{
    // Only reportQuery uses this prefix; the caller appends the comparison.
    return QStringLiteral("select * from ") + d.table + QStringLiteral(" where ") + option.column;
}

// One aggregate per total label, in label order. FL gives count(*),sum(flsl),sum(flje) over its
// table, matching its three labels.
QString totalsHead(const Description &d)
{
    QStringList parts;
    for (const TotalLabel &t : d.totals)
        parts << (t.column.isEmpty() ? QStringLiteral("count(*)") : QStringLiteral("sum(") + t.column + QStringLiteral(")"));
    return QStringLiteral("select ") + parts.join(QLatin1Char(',')) + QStringLiteral(" from ") + d.table;
}

// The order of a list: by column, then by ID, so that rows of the same date keep one order on both engines.
QString orderBy(const Description &d, const QString &column)
{
    // The schema's first column is the record's ID.
    return QStringLiteral(" order by ") + column + QStringLiteral(", ") + Schema::columnNames(d.table).first();
}

// The condition of a browse by one option, with its values.
Query condition(const Option &option, const QString &text, const QString &from, const QString &to)
{
    // An inclusive range, with from and to bound exactly as the caller gives them.
    if (option.isDate)
        return {QStringLiteral(" where ") + option.column + QStringLiteral(" between ? and ?"), {from, to}};
    // Text options always test "contains" here, whatever the option's reportMatch says; the escape
    // clause is appended so the pattern from likeContains is read with it.
    return {QStringLiteral(" where ") + option.column + QStringLiteral(" like ?") + Module1::LikeEscape,
            {Module1::likeContains(text)}};
}

} // namespace

// Linear search by option number; returns a null pointer when no option has it.
const Option *Description::option(int number) const
{
    for (const Option &o : options)
        if (o.number == number)
            return &o;
    return nullptr;
}

// The same order as the rows of formRows.
const QList<Kind> &kinds()
{
    static const QList<Kind> list{Kind::FL, Kind::NY, Kind::QT, Kind::SR};
    return list;
}

// Aborts through qFatal for a kind without a statistics form.
const Description &describe(Kind kind)
{
    for (const Description &d : all())
        if (d.kind == kind)
            return d;
    qFatal("no statistics form for this kind");
}

const Description *describeForm(const QString &formName)
{
    for (const Description &d : all())
        if (d.formName.compare(formName, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

Query gridQuery(const Description &d, const Option &option, const QString &text, const QString &from,
                const QString &to)
{
    Query q = condition(option, text, from, to);
    // A date option lists by its own column, so QT's end-date option lists by end date; text
    // options list by the form's date.
    q.orderColumn = option.isDate ? option.column : d.orderColumn;
    // The same condition without its leading " where ", for the paging grid; the bound values are
    // shared.
    q.filter = q.sql.mid(QStringLiteral(" where ").size());
    q.sql = QStringLiteral("select * from ") + d.table + q.sql + orderBy(d, q.orderColumn);
    return q;
}

Query totalsQuery(const Description &d, const Option &option, const QString &text, const QString &from,
                  const QString &to)
{
    Query q = condition(option, text, from, to);
    // Aggregates over the same condition and values as the grid, with no order clause.
    q.sql = totalsHead(d) + q.sql;
    return q;
}

Query loadQuery(const Description &d)
{
    // No condition, values or filter; only the order column is filled for the grid.
    return {QStringLiteral("select * from ") + d.table + orderBy(d, d.orderColumn), {}, {}, d.orderColumn};
}

Query reportQuery(const Description &d, const Option &option, const QString &text)
{
    // Date options are matched with like as well, so a typed date prefix matches their text. The
    // report uses BeginsWith for FL's text options and for every date option, and Contains for the
    // other kinds' text options.
    const bool contains = option.reportMatch == ReportMatch::Contains;
    return {where(d, option) + QStringLiteral(" like ?") + Module1::LikeEscape + orderBy(d, d.reportOrderColumn),
            {contains ? Module1::likeContains(text) : Module1::likeBeginsWith(text)}};
}

Query exportQuery(const Description &d, const QString &dateColumn, const QString &from, const QString &to,
                  const std::optional<std::pair<QVariant, QVariant>> &after, int limit)
{
    const QString id = Schema::columnNames(d.table).first();
    // Each chunk's range ends at the last date of the one before: the index range then starts where that
    // chunk ended, rather than at the range's end with every row already written passed over again.
    Query q{QStringLiteral("select * from ") + d.table + QStringLiteral(" where ") + dateColumn
                + QStringLiteral(" between ? and ?"),
            {from, after ? after->first : QVariant(to)}};
    // Keyset paging over the order (date desc, ID desc). If the last row read has date D and ID
    // 17, the next chunk takes rows dated before D plus rows dated D with an ID below 17; the
    // between above already drops rows after D.
    if (after) {
        q.sql += QStringLiteral(" and (") + dateColumn + QStringLiteral(" < ? or ") + id + QStringLiteral(" < ?)");
        q.values << after->first << after->second;
    }
    q.sql += QStringLiteral(" order by ") + dateColumn + QStringLiteral(" desc, ") + id + QStringLiteral(" desc");
    // A limit of zero or below leaves the query unlimited; a positive limit is bound as a value.
    if (limit > 0) {
        q.sql += QStringLiteral(" limit ?");
        q.values << limit;
    }
    return q;
}

Query exportCount(const Description &d, const QString &dateColumn, const QString &from, const QString &to)
{
    // The same range as exportQuery without paging, for the number of rows to write.
    return {QStringLiteral("select count(*) from ") + d.table + QStringLiteral(" where ") + dateColumn
                + QStringLiteral(" between ? and ?"),
            {from, to}};
}

// Returns the first entry for option 0 or the chosen option. FL gives fldate whatever is chosen;
// QT gives qtstartdate for option 3, qtenddate for option 4, and nothing for options 1 and 2.
std::optional<QString> exportDateColumn(const Description &d, int selectedOption)
{
    for (const auto &[option, column] : d.exportDates)
        if (option == 0 || option == selectedOption)
            return column;
    return std::nullopt;
}

} // namespace StatsKinds
