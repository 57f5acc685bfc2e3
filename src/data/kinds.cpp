#include "data/kinds.h"

#include "data/schema.h"

#include <array>

namespace Kinds {
namespace {

struct Row {
    Kind kind;
    const char *nameColumn;
    const char *dateColumn;
    bool dateIsText;
    const char *baseCaption;
    const char *browseCaption;
    bool hasStatsForm;
};

// The per-kind facts that are not already in the schema.
const Row rows[KindCount] = {
    {Kind::YD, "ydName", "yddate", true, "园地信息", "浏览园地信息", false},
    {Kind::FL, "flName", "fldate", false, "肥料信息", "浏览肥料信息", true},
    {Kind::NY, "nyName", "nydate", false, "农药信息", "浏览农药信息", true},
    {Kind::SF, "sfydName", "sfdate", true, "施肥信息", "浏览施肥信息", false},
    {Kind::SY, "syydName", "sydate", true, "用药信息", "浏览用药信息", false},
    {Kind::QT, "qtname", "qtstartdate", false, "其他工作", "浏览其他工作", true},
    {Kind::SR, "srname", "srdate", false, "收入信息", "浏览收入信息", true},
    {Kind::CS, "csydName", "csdate", false, "采收信息", "浏览采收信息", false},
    {Kind::GR, "grName", "grdate", false, "工人信息", "浏览工人信息", false},
    {Kind::YG, "yggrName", "ygdate", false, "用工记录", "浏览用工记录", false},
    {Kind::GZ, "gzgrName", "gzdate", false, "预支付款", "浏览预支付款", false},
    {Kind::JH, "jhydName", "jhdate", false, "农事计划", "浏览农事计划", false},
};

KindInfo build(const Row &row)
{
    KindInfo k;
    k.kind = row.kind;
    k.code = kindCode(row.kind);
    k.table = kindTable(row.kind);
    k.columns = Schema::columnNames(k.table);
    k.idColumn = k.columns.first();
    k.nameColumn = QString::fromUtf8(row.nameColumn);
    k.dateColumn = QString::fromUtf8(row.dateColumn);
    k.dateIsText = row.dateIsText;
    k.baseCaption = QString::fromUtf8(row.baseCaption);
    k.entryForm = QStringLiteral("frmAdd") + k.code;
    k.browseForm = QStringLiteral("frm") + k.code + QStringLiteral("Result");
    k.browseCaption = QString::fromUtf8(row.browseCaption);
    if (row.hasStatsForm)
        k.statsForm = QStringLiteral("frm") + k.code + QStringLiteral("TJB");

    k.selectAll = QStringLiteral("select * from ") + k.table;
    // Plots and workers are listed by name, the records of work and money by date.
    const QString order = listedByName(row.kind) ? k.nameColumn : k.dateColumn;
    // The ID last: records of the same date (or name) keep one order on both engines.
    k.browseLoad = k.selectAll + QStringLiteral(" order by ") + order + QStringLiteral(", ") + k.idColumn;
    k.selectById = k.selectAll + QStringLiteral(" where ") + k.idColumn + QStringLiteral("=?");
    k.deleteById = QStringLiteral("delete from ") + k.table + QStringLiteral(" where ") + k.idColumn
                   + QStringLiteral("=?");
    QStringList marks;
    for (int i = 0; i < k.columns.size(); ++i)
        marks << QStringLiteral("?");
    k.insertRow = QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(k.table, k.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    k.insertNewRow = k.insertRow + QStringLiteral(" on conflict do nothing");
    k.insertNewRowReturning = k.insertNewRow + QStringLiteral(" returning ") + k.columns.join(QStringLiteral(", "));
    QStringList assignments;
    for (int i = 1; i < k.columns.size(); ++i)
        assignments << k.columns[i] + QStringLiteral("=?");
    k.updateById = QStringLiteral("update ") + k.table + QStringLiteral(" set ") + assignments.join(QStringLiteral(", "))
                   + QStringLiteral(" where ") + k.idColumn + QStringLiteral("=?");

    if (row.kind == Kind::FL) {
        k.kindList = fertilizerKinds();
        k.kindColumn = QStringLiteral("flzl");
    } else if (row.kind == Kind::NY) {
        k.kindList = pesticideKinds();
        k.kindColumn = QStringLiteral("nyzl");
    }
    return k;
}

} // namespace

const KindInfo &info(Kind kind)
{
    static const std::array<KindInfo, KindCount> all = [] {
        std::array<KindInfo, KindCount> a;
        for (const Row &row : rows)
            a[indexOf(row.kind)] = build(row);
        return a;
    }();
    return all[indexOf(kind)];
}

std::optional<Kind> fromCode(const QString &codeOrTable)
{
    const QString wanted = codeOrTable.trimmed();
    for (Kind kind : AllKinds)
        if (wanted.compare(kindCode(kind), Qt::CaseInsensitive) == 0
            || wanted.compare(kindTable(kind), Qt::CaseInsensitive) == 0)
            return kind;
    return std::nullopt;
}

const QStringList &fertilizerKinds()
{
    static const QStringList list{QStringLiteral("有机肥料"), QStringLiteral("无机肥料"),
                                  QStringLiteral("微生物肥料"), QStringLiteral("混合肥料")};
    return list;
}

const QStringList &pesticideKinds()
{
    static const QStringList list{QStringLiteral("杀虫剂"),   QStringLiteral("杀螨剂"),
                                  QStringLiteral("杀菌剂"),   QStringLiteral("杀线虫剂"),
                                  QStringLiteral("除草剂"),   QStringLiteral("杀鼠剂"),
                                  QStringLiteral("杀软体动物剂"), QStringLiteral("植物生长调节剂")};
    return list;
}

bool copiesPlot(Kind kind)
{
    return kind == Kind::SF || kind == Kind::SY || kind == Kind::QT || kind == Kind::SR || kind == Kind::CS
           || kind == Kind::YG;
}

QString plotIdColumn(Kind kind)
{
    return Schema::column(kindTable(kind), kindCode(kind).toLower() + QStringLiteral("ydid")).name;
}

QString plotNameColumn(Kind kind)
{
    return Schema::column(kindTable(kind), kindCode(kind).toLower() + QStringLiteral("ydName")).name;
}

bool copiesWorker(Kind kind)
{
    return kind == Kind::YG || kind == Kind::GZ;
}

bool listedByName(Kind kind)
{
    return kind == Kind::YD || kind == Kind::GR;
}

bool copiesMaterial(Kind kind)
{
    return kind == Kind::SF || kind == Kind::SY;
}

std::optional<Kind> materialKind(Kind kind)
{
    if (kind == Kind::SF)
        return Kind::FL;
    if (kind == Kind::SY)
        return Kind::NY;
    return std::nullopt;
}

} // namespace Kinds
