#include "data/browsekinds.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "data/numbers.h"
#include "data/schema.h"

#include <QRegularExpression>

#include <array>
#include <vector>

namespace BrowseKinds {
namespace {

struct ColumnRow {
    const char *header;
    int width;
    const char *column;
    const char *unit;
    bool money = false; // shown with two decimals
};

struct OptionRow {
    int number;
    const char *caption;
    int left;
    int width;
    const char *column;
    Match match;
    const char *dateMessage; // date options only
    bool mayBeEmpty;
    int top;
    int height;
};

constexpr int OptionWidth = 1215;
constexpr int OptionTop = 360;
constexpr int OptionHeight = 180;

OptionRow text(int number, const char *caption, int left, const char *column, int width = OptionWidth)
{
    return {number, caption, left, width, column, Match::Contains, "", false, OptionTop, OptionHeight};
}

OptionRow anyText(int number, const char *caption, int left, const char *column)
{
    OptionRow row = text(number, caption, left, column);
    row.mayBeEmpty = true;
    return row;
}

OptionRow kindOption(int number, const char *caption, int left, const char *column)
{
    return {number, caption, left, OptionWidth, column, Match::Equals, "", false, OptionTop, OptionHeight};
}

OptionRow date(int number, const char *caption, int left, const char *column, const char *message,
               int top = OptionTop, int height = OptionHeight)
{
    return {number, caption, left, OptionWidth, column, Match::Date, message, false, top, height};
}

struct FormRow {
    Kind kind;
    const char *menuName;
    int designWidth;
    int designHeight;
    std::vector<ColumnRow> columns;
    CheckOrder checkOrder;
    std::vector<OptionRow> options;
    int frame1Left, frame1Width, frame2Left, frame3Left;
    bool trimDateContent;
    bool focusContentOnNoRows;
};

// The forms of later kinds are wider, so that their query options show their whole captions: each option
// takes the next place in a row of its own width.
constexpr int WideDesign = 13400;
constexpr int WideOption = 1650;
constexpr int WideStep = 1740;
constexpr int WideFrame1 = 7200;
constexpr int WideFrame2Left = 7680;
constexpr int WideFrame3Left = 9900;

OptionRow wide(int place, OptionRow row)
{
    row.left = 120 + place * WideStep;
    row.width = WideOption;
    return row;
}

const char *const D = "";
constexpr bool Money = true;

// The grid's columns: header, width in twips (0 hidden), the table column shown, unit, whether it is money.
std::vector<FormRow> formRows()
{
    return {
        {Kind::YD, "result", 11910, 8520,
         {{D, 0, "ydID", D}, {"园地名称", 1000, "ydName", D}, {"园地面积(亩)", 1200, "ydmz", D}, {"土壤情况", 1000, "ydtr", D},
          {"种植品种", 1000, "ydpz", D}, {"种植数量(棵)", 1200, "ydsl", D}, {"购苗单价(元)", 1200, "yddj", D, Money},
          {"购苗金额(元)", 1200, "ydje", D, Money}, {"种植费用(元)", 1200, "ydfy", D, Money}, {"种植日期", 1000, "yddate", D},
          {"备注", 1500, "ydmemo", D}},
         CheckOrder::ContentFirst,
         {text(1, "按园地名称", 360, "ydName", 1455), text(2, "按种植品种", 2160, "ydpz"),
          date(3, "按种植日期", 3720, "yddate", "种植日期应输入日期格式!")},
         360, 5415, 6000, 8280, false, false},
        {Kind::FL, "resultfl", 11910, 8625,
         {{D, 0, "flID", D}, {"肥料名称", 1500, "flName", D}, {"所属类别", 1500, "flzl", D}, {"产地厂商", 1000, "flcd", D},
          {"数量(kg)", 1000, "flsl", D}, {"单价(元)", 1200, "fldj", D, Money}, {"总价(元)", 1200, "flje", D, Money},
          {"购买地点", 1200, "fldd", D}, {"购买日期", 1200, "fldate", D}, {"备注", 1600, "flmemo", D}},
         CheckOrder::PerOption,
         {text(1, "按肥料名称", 360, "flName", 1455), kindOption(2, "按所属类别", 2160, "flzl"),
          date(3, "按购买日期", 3840, "fldate", "购买日期应输入日期格式!")},
         360, 5415, 6000, 8280, false, false},
        {Kind::NY, "resultny", 11910, 8625,
         {{D, 0, "nyID", D}, {"农药名称", 1500, "nyName", D}, {"所属类别", 1350, "nyzl", D}, {"产地厂商", 1000, "nycd", D},
          {"计量单位", 1000, "nydw", D}, {"数量", 800, "nysl", D}, {"单价(元)", 1000, "nydj", D, Money}, {"总价(元)", 1000, "nyje", D, Money},
          {"购买地点", 1200, "nydd", D}, {"购买日期", 1000, "nydate", D}, {"备注", 1600, "nymemo", D}},
         CheckOrder::PerOption,
         {text(1, "按农药名称", 360, "nyName", 1455), kindOption(2, "按所属类别", 2160, "nyzl"),
          date(3, "按购买日期", 3840, "nydate", "购买日期应输入日期格式!")},
         360, 5415, 6000, 8280, true, false},
        // Fertilizing and spraying show the variety before the area, which comes first in their tables.
        {Kind::SF, "resultsf", 11910, 8625,
         {{D, 0, "sfID", D}, {D, 0, "sfydid", D}, {"园地名称", 1200, "sfydName", D}, {"种植品种", 1200, "sfydpz", D},
          {"园地面积", 1200, "sfydmz", "亩"}, {"种植数量", 1200, "sfydsl", "棵"}, {D, 0, "sfflid", D},
          {"肥料名称", 1200, "sfflName", D}, {D, 0, "sfflsl", D}, {D, 0, "sffldj", D}, {D, 0, "sfflje", D},
          {"施肥数量", DefaultWidth, "sfsl", "公斤"}, {"施肥金额", DefaultWidth, "sfje", "元", Money}, {"施肥日期", 1000, "sfdate", D},
          {"备注", 2600, "sfmemo", D}},
         CheckOrder::ContentFirst,
         {text(1, "按园地名称", 120, "sfydName"), text(2, "按种植品种", 1440, "sfydpz"),
          text(4, "按肥料名称", 2760, "sfflName"), date(3, "按施肥日期", 4080, "sfdate", "施肥日期应输入日期格式!")},
         360, 5415, 6000, 8280, true, true},
        {Kind::SY, "resultsy", 11475, 8625,
         {{D, 0, "syID", D}, {D, 0, "syydid", D}, {"园地名称", 1200, "syydName", D}, {"种植品种", 1200, "syydpz", D},
          {"园地面积", 1200, "syydmz", "亩"}, {"种植数量", 1200, "syydsl", "棵"}, {D, 0, "synyid", D},
          {"农药名称", 1200, "synyName", D}, {D, 0, "synysl", D}, {D, 0, "synydj", D}, {D, 0, "synyje", D},
          {"用药数量", 1500, "sysl", "  ml/g"}, {"用药金额", DefaultWidth, "syje", "元", Money}, {"用药日期", 1000, "sydate", D},
          {"备注", 2000, "symemo", D}},
         CheckOrder::ContentFirst,
         {text(1, "按园地名称", 120, "syydName"), text(2, "按种植品种", 1440, "syydpz"),
          text(4, "按农药名称", 2760, "synyName"), date(3, "按用药日期", 4080, "sydate", "用药日期应输入日期格式!")},
         360, 5415, 6000, 8280, true, true},
        {Kind::QT, "resultqt", 12000, 8625,
         {{D, 0, "qtid", D}, {D, 0, "qtydid", D}, {"园地名称", 1500, "qtydName", D}, {"种植品种", 1000, "qtydpz", D},
          {"种植面积", 900, "qtydmz", D}, {"种植数量", 900, "qtydsl", D}, {"工作名称", 1200, "qtname", D},
          {"工作内容", 1200, "qtny", D}, {"工作天数", 900, "qtts", D}, {"所需费用", 900, "qtfy", D, Money},
          {"开始日期", 1000, "qtstartdate", D}, {"结束日期", 1000, "qtenddate", D}, {"备注", DefaultWidth, "qtmemo", D}},
         CheckOrder::OtherWork,
         {text(1, "按园地名称", 120, "qtydName"), anyText(2, "按种植品种", 1350, "qtydpz"),
          anyText(3, "按工作名称", 2580, "qtname"),
          date(4, "按开始日期", 3810, "qtstartdate", "开始日期应输入日期格式!"),
          date(5, "按结束日期", 5040, "qtenddate", "结束日期应输入日期格式!", 323, 255)},
         150, 6375, 6550, 8640, true, false},
        {Kind::SR, "resultsr", 11910, 8625,
         {{D, 0, "srid", D}, {D, 0, "srydid", D}, {"园地名称", 1200, "srydName", D}, {"园地面积", 1200, "srydmz", "亩"},
          {"种植品种", 1200, "srydpz", D}, {"种植数量", 1200, "srydsl", "棵"}, {"收入名称", 1200, "srname", D},
          {"收入金额", 1200, "srje", D, Money}, {"收入日期", 1200, "srdate", D}, {"备注", 3000, "srmemo", D}},
         CheckOrder::ContentFirst,
         {text(1, "按园地名称", 120, "srydName"), text(2, "按种植品种", 1440, "srydpz"),
          text(4, "按收入名称", 2760, "srname"), date(3, "按收入日期", 4080, "srdate", "收入日期应输入日期格式!")},
         360, 5415, 6000, 8280, true, true},
        {Kind::CS, "resultcs", 11910, 8625,
         {{D, 0, "csID", D}, {D, 0, "csydid", D}, {"批次编号", 2000, "cscode", D}, {"园地名称", 1200, "csydName", D},
          {D, 0, "csydmz", D}, {"采收品种", 1100, "cspz", D}, {D, 0, "csydsl", D}, {"采收日期", 1100, "csdate", D},
          {"采收数量", 1200, "cssl", "公斤"}, {"等级", 700, "csdj", D}, {"采摘人员", 1200, "csry", D},
          {"间隔期内采收原因", 1600, "csreason", D}, {"备注", 1600, "csmemo", D}},
         CheckOrder::ContentFirst,
         {text(1, "按园地名称", 120, "csydName"), text(2, "按采收品种", 1440, "cspz"),
          text(4, "按批次编号", 2760, "cscode"), date(3, "按采收日期", 4080, "csdate", "采收日期应输入日期格式!")},
         360, 5415, 6000, 8280, true, true},
        {Kind::GR, "resultgr", WideDesign, 8625,
         {{D, 0, "grID", D}, {"姓名", 1100, "grName", D}, {"联系电话", 1400, "grdh", D},
          {"日工资", 1000, "grrgz", "元", Money}, {"计件单价", 1000, "grjjdj", "元", Money}, {"计件单位", 900, "grjjdw", D},
          {"班组", 1000, "grbz", D}, {"状态", 700, "grzt", D}, {"登记日期", 1100, "grdate", D}, {"备注", 2000, "grmemo", D}},
         CheckOrder::ContentFirst,
         {wide(0, text(1, "按工人姓名", 0, "grName")), wide(1, text(2, "按联系电话", 0, "grdh")), wide(2, text(4, "按班组", 0, "grbz")),
          wide(3, date(3, "按登记日期", 0, "grdate", "登记日期应输入日期格式!"))},
         360, WideFrame1, WideFrame2Left, WideFrame3Left, true, true},
        {Kind::YG, "resultyg", WideDesign, 8625,
         {{D, 0, "ygID", D}, {D, 0, "yggrid", D}, {"工人姓名", 1000, "yggrName", D}, {"联系电话", 1200, "yggrdh", D},
          {D, 0, "ygydid", D}, {"园地名称", 1100, "ygydName", D}, {D, 0, "ygydmz", D}, {D, 0, "ygydpz", D},
          {D, 0, "ygydsl", D}, {"工作内容", 900, "ygname", D}, {"用工日期", 1100, "ygdate", D}, {"天数", 700, "ygts", D},
          {"日工资", 900, "ygrgz", "元", Money}, {"计件数量", 900, "ygjs", D}, {"计件单价", 900, "ygjjdj", "元", Money},
          {"工资", 1000, "ygje", "元", Money}, {"采收批次", 1800, "ygcode", D}, {"备注", 1500, "ygmemo", D}},
         CheckOrder::ContentFirst,
         {wide(0, text(1, "按工人姓名", 0, "yggrName")), wide(1, text(2, "按园地名称", 0, "ygydName")),
          wide(2, text(4, "按工作内容", 0, "ygname")), wide(3, date(3, "按用工日期", 0, "ygdate", "用工日期应输入日期格式!"))},
         360, WideFrame1, WideFrame2Left, WideFrame3Left, true, true},
        {Kind::GZ, "resultgz", WideDesign, 8625,
         {{D, 0, "gzID", D}, {D, 0, "gzgrid", D}, {"工人姓名", 1200, "gzgrName", D}, {"联系电话", 1400, "gzgrdh", D},
          {"类别", 800, "gzlb", D}, {"金额", 1200, "gzje", "元", Money}, {"日期", 1200, "gzdate", D},
          {"备注", 3000, "gzmemo", D}},
         CheckOrder::ContentFirst,
         {wide(0, text(1, "按工人姓名", 0, "gzgrName")), wide(1, text(2, "按联系电话", 0, "gzgrdh")), wide(2, text(4, "按类别", 0, "gzlb")),
          wide(3, date(3, "按付款日期", 0, "gzdate", "付款日期应输入日期格式!"))},
         360, WideFrame1, WideFrame2Left, WideFrame3Left, true, true},
        {Kind::JH, "resultjh", WideDesign, 8625,
         {{D, 0, "jhID", D}, {D, 0, "jhydid", D}, {"园地名称", 1200, "jhydName", D}, {"工作类别", 900, "jhlx", D},
          {"工作名称", 1100, "jhname", D}, {"计划日期", 1100, "jhdate", D}, {D, 0, "jhnzid", D},
          {"计划农资", 1200, "jhnzName", D}, {"每园数量", 900, "jhsl", D}, {"状态", 700, "jhzt", D},
          {"跳过原因", 1500, "jhyy", D}, {D, 0, "jhjlid", D}, {D, 0, "jhxl", D}, {"重复规则", 1800, "jhgz", D},
          {"备注", 1500, "jhmemo", D}},
         CheckOrder::ContentFirst,
         {wide(0, text(1, "按园地名称", 0, "jhydName")), wide(1, text(2, "按工作类别", 0, "jhlx")),
          wide(2, text(4, "按工作名称", 0, "jhname")), wide(3, date(3, "按计划日期", 0, "jhdate", "计划日期应输入日期格式!"))},
         360, WideFrame1, WideFrame2Left, WideFrame3Left, true, true},
    };
}

constexpr int Frame2Width = 2055;
constexpr int Frame3Width = 3255;

const Schema::Column &schemaColumn(const QString &table, const QString &name)
{
    return Schema::table(table).columns.at(Schema::column(table, name).position);
}

Description build(const FormRow &row)
{
    const Kinds::KindInfo &info = Kinds::info(row.kind);
    const QList<Schema::Column> &tableColumns = Schema::table(info.table).columns;

    Description d;
    d.kind = row.kind;
    d.formName = info.browseForm;
    d.caption = info.browseCaption;
    d.menuName = QString::fromLatin1(row.menuName);
    d.designWidth = row.designWidth;
    d.designHeight = row.designHeight;
    d.loadQuery = info.browseLoad;
    d.queryPrefix = info.selectAll + QStringLiteral(" where ");
    d.queryOrder = info.browseLoad.mid(info.browseLoad.indexOf(QStringLiteral(" order by ")));
    d.table = info.table;
    const Schema::ColumnRef order =
        Schema::column(info.table, Kinds::listedByName(row.kind) ? info.nameColumn : info.dateColumn);
    d.orderColumn = order.name;
    d.orderPosition = order.position;
    d.idColumn = info.idColumn;
    for (const ColumnRow &c : row.columns) {
        const Schema::ColumnRef column = Schema::column(info.table, QString::fromLatin1(c.column));
        const Schema::ColumnType type = tableColumns.at(column.position).type;
        d.columns.append({QString::fromUtf8(c.header), c.width, column.name, column.position, QString::fromUtf8(c.unit),
                          type == Schema::ColumnType::Number,
                          type == Schema::ColumnType::Date || type == Schema::ColumnType::DateText,
                          type == Schema::ColumnType::Number && c.money});
    }
    d.checkOrder = row.checkOrder;
    for (const OptionRow &o : row.options) {
        const Schema::Column &column = schemaColumn(info.table, QString::fromLatin1(o.column));
        d.options.append({o.number, QString::fromUtf8(o.caption), {o.left, o.top, o.width, o.height}, column.name,
                          o.match, o.mayBeEmpty, QString::fromUtf8(o.dateMessage)});
    }
    d.frame1 = {row.frame1Left, FramesTop, row.frame1Width, FramesHeight};
    d.frame2 = {row.frame2Left, FramesTop, Frame2Width, FramesHeight};
    d.frame3 = {row.frame3Left, FramesTop, Frame3Width, FramesHeight};
    d.trimDateContent = row.trimDateContent;
    d.focusContentOnNoRows = row.focusContentOnNoRows;
    d.kindList = info.kindList;
    return d;
}

} // namespace

const Description &describe(Kind kind)
{
    static const std::array<Description, KindCount> all = [] {
        std::array<Description, KindCount> a;
        for (const FormRow &row : formRows())
            a[indexOf(row.kind)] = build(row);
        return a;
    }();
    return all[indexOf(kind)];
}

Query buildQuery(const Description &kind, const QueryOption &option, const QString &content)
{
    Query q;
    switch (option.match) {
    case Match::Contains:
        q.filter = option.column + QStringLiteral(" like ?") + Module1::LikeEscape;
        q.parameters << Module1::likeContains(content);
        break;
    case Match::Equals:
        q.filter = option.column + QStringLiteral(" = ?");
        q.parameters << content;
        break;
    case Match::Date: {
        if (const auto range = dateRange(content)) {
            q.filter = option.column + QStringLiteral(" >= ? and ") + option.column + QStringLiteral(" <= ?");
            q.parameters << Dates::toText(range->first) << Dates::toText(range->second);
            break;
        }
        q.filter = option.column + QStringLiteral(" = ?");
        // Dates and date texts are stored in one form: the date the text names is compared in that form.
        const QDate date = Dates::parse(content);
        q.parameters << (date.isValid() ? Dates::toText(date) : content);
        break;
    }
    }
    q.sql = kind.queryPrefix + q.filter + kind.queryOrder;
    return q;
}

std::optional<std::pair<QDate, QDate>> dateRange(const QString &content)
{
    static const QRegularExpression separator(QStringLiteral("\\s*[~～至到]\\s*"));
    const QStringList parts = content.trimmed().split(separator);
    if (parts.size() != 2)
        return std::nullopt;
    QDate from = Dates::parse(parts[0]), to = Dates::parse(parts[1]);
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    if (to < from)
        std::swap(from, to);
    return std::make_pair(from, to);
}

QString cellText(const GridColumn &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    const QString text = column.isMoney    ? Numbers::toMoneyText(value.toDouble())
                         : column.isNumber ? Numbers::toText(value.toDouble())
                                           : value.toString();
    return text + column.unit;
}

} // namespace BrowseKinds
