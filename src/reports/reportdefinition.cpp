#include "reports/reportdefinition.h"

namespace Reports {
namespace {

constexpr Qt::Alignment L = Qt::AlignLeft;
constexpr Qt::Alignment R = Qt::AlignRight;
constexpr Format G = Format::General;
constexpr Format F0 = Format::Decimals0;
constexpr Format F1 = Format::Decimals1;
constexpr Format F2 = Format::Decimals2;
constexpr Format F3 = Format::Decimals3;

Column col(const char *caption, int captionLeft, int captionWidth, const char *field, int valueLeft,
           int valueWidth, Qt::Alignment alignment, Format format = G, Qt::Alignment captionAlignment = {})
{
    return {QString::fromUtf8(caption), captionLeft, captionWidth, QString::fromLatin1(field), valueLeft,
            valueWidth, alignment, format, captionAlignment};
}

FooterItem total(const char *label, int left, int width)
{
    return {FooterItem::Label, QString::fromUtf8(label), left, width};
}

FooterItem count(const char *field, int left, int width, Qt::Alignment alignment = L, Format format = G)
{
    return {FooterItem::Count, QString::fromLatin1(field), left, width, alignment, format};
}

FooterItem sum(const char *field, int left, int width, Qt::Alignment alignment, Format format = G)
{
    return {FooterItem::Sum, QString::fromLatin1(field), left, width, alignment, format};
}

// The purchase lists of fertilizers: the catalogue's list and the statistics form's share their columns.
QList<Column> fertilizerColumns()
{
    return {
        col("肥料名称", 0, 1320, "flName", 0, 1335, L),
        col("所属分类", 1425, 900, "flzl", 1425, 1005, L),
        col("产地厂商", 2460, 1140, "flcd", 2460, 1275, L),
        col("数量", 3735, 855, "flsl", 3735, 855, R),
        col("单价", 4680, 915, "fldj", 4620, 975, R, F2),
        col("金额", 5625, 960, "flje", 5625, 960, R, F2),
        col("购买地点", 6645, 885, "fldd", 6645, 855, L),
        col("购买日期", 7740, 990, "fldate", 7560, 1140, R),
    };
}

QList<FooterItem> fertilizerFooter()
{
    return {total("合计:", 0, 690), count("flName", 555, 1065), sum("flsl", 2760, 1830, R),
            sum("flje", 4620, 1965, R, F2)};
}

QList<ReportDefinition> build()
{
    QList<ReportDefinition> all;

    all.append({"DataReportYDB", "园地信息表", "ydb", 3255, 2220, 1500, 270, 330,
                {
                    col("园地名称", 0, 1320, "ydName", 0, 1335, L),
                    col("面积", 1335, 900, "ydmz", 1395, 840, R),
                    col("种植品种", 2340, 900, "ydpz", 2340, 1035, L),
                    col("种植数量", 3300, 900, "ydsl", 3345, 855, R),
                    col("购苗单价", 4455, 915, "yddj", 4395, 975, R, F2),
                    col("购苗金额", 5580, 960, "ydje", 5580, 960, R, F2),
                    col("种植费用", 6645, 885, "ydfy", 6525, 1005, R, F2),
                    col("种植日期", 7740, 990, "yddate", 7560, 1140, R),
                },
                {total("合计:", 0, 690), count("ydName", 555, 555), sum("ydmz", 1140, 1095, R, F3),
                 sum("ydsl", 2265, 1935, R), sum("ydje", 4215, 2325, R, F2), sum("ydfy", 6555, 975, R, F2)}});

    all.append({"DataReportFLB", "肥料信息表", "flb", 3255, 2220, 1470, 255, 315, fertilizerColumns(),
                fertilizerFooter()});

    all.append({"DataReportNYB", "农药信息表", "nyb", 3255, 2220, 1470, 255, 330,
                {
                    col("农药名称", 0, 1320, "nyName", 0, 1335, L),
                    col("所属分类", 1425, 900, "nyzl", 1425, 1560, L),
                    col("产地厂商", 3000, 810, "nycd", 3000, 1035, L),
                    col("单位", 4050, 465, "nydw", 4020, 495, R),
                    col("数量", 4485, 510, "nysl", 4575, 420, R),
                    col("单价", 5010, 585, "nydj", 4965, 630, R, F2),
                    col("金额", 5625, 960, "nyje", 5625, 960, R, F2),
                    col("购买地点", 6675, 855, "nydd", 6675, 825, L),
                    col("购买日期", 7740, 990, "nydate", 7560, 1140, R),
                },
                {total("合计:", 0, 690), count("nyName", 555, 1065), sum("nysl", 3165, 1830, R),
                 sum("nyje", 5085, 1500, R, F2)}});

    ReportDefinition sfb{"DataReportSFB", "施肥工作表", "sfb", 3255, 2220, 1485, 270, 315,
                         {
                             col("园地名称", 0, 1320, "sfydName", 0, 1335, L),
                             col("园地面积", 1320, 1020, "sfydmz", 1320, 930, L),
                             col("种植品种", 2265, 900, "sfydpz", 2265, 1080, L),
                             col("果树数量", 3345, 795, "sfydsl", 3345, 1185, L),
                             col("肥料名称", 4515, 945, "sfflName", 4545, 975, L),
                             col("施肥数量", 5520, 915, "sfsl", 5520, 975, L, F1),
                             col("金额", 6510, 960, "sfje", 6510, 1020, L, F2),
                             col("施肥日期", 7740, 990, "sfdate", 7560, 1140, R),
                         },
                         {total("合计:", 0, 690), count("sfydName", 555, 600), sum("sfydmz", 1320, 1770, L, F3),
                          sum("sfydsl", 3345, 1830, L, F0), sum("sfsl", 5520, 1020, L, F1),
                          sum("sfje", 6510, 1650, L, F2)}};
    sfb.reportWidth = 8775;
    all.append(sfb);

    all.append({"DataReportSYB", "用药工作表", "syb", 3255, 2220, 1470, 255, 315,
                {
                    col("园地名称", 0, 1320, "syydName", 0, 1335, L),
                    col("园地面积", 1320, 1020, "syydmz", 1320, 930, L),
                    col("种植品种", 2265, 900, "syydpz", 2265, 1080, L),
                    col("果树数量", 3345, 930, "syydsl", 3345, 1185, L),
                    col("农药名称", 4515, 945, "synyName", 4545, 975, L),
                    col("用药数量", 5520, 915, "sysl", 5520, 975, L, F1),
                    col("金额", 6510, 960, "syje", 6510, 1020, L, F2),
                    col("用药日期", 7740, 990, "sydate", 7560, 1140, R),
                },
                {total("合计:", 0, 690), count("syydName", 555, 600), sum("syydmz", 1320, 1635, L, F3),
                 sum("syydsl", 3345, 1950, L, F0), sum("sysl", 5520, 1020, L, F1),
                 sum("syje", 6510, 1650, L, F2)}});

    all.append({"DataReportQTB", "其他工作表", "qtb", 3255, 2220, 1470, 255, 315,
                {
                    col("园地名称", 0, 1320, "qtydName", 0, 1335, L),
                    col("园地面积", 1320, 1020, "qtydmz", 1320, 930, L),
                    col("种植品种", 2265, 900, "qtydpz", 2265, 1080, L),
                    col("果树数量", 3345, 930, "qtydsl", 3345, 1185, L),
                    col("工作名称", 4515, 945, "qtname", 4545, 975, L),
                    col("所需费用", 5535, 900, "qtfy", 5535, 975, L, F2),
                    col("开始日期", 6510, 960, "qtstartdate", 6510, 1020, L),
                    col("结束日期", 7740, 990, "qtenddate", 7560, 1140, R),
                },
                {total("合计:", 0, 690), count("qtname", 555, 600), sum("qtydmz", 1320, 1635, L, F3),
                 sum("qtydsl", 3345, 1950, L), sum("qtfy", 5535, 2175, L, F2)}});

    all.append({"DataReportCSB", "采收记录表", "csb", 3255, 2220, 1470, 255, 315,
                {
                    col("批次编号", 0, 2400, "cscode", 0, 2400, L),
                    col("园地名称", 2460, 1200, "csydName", 2460, 1200, L),
                    col("采收品种", 3720, 900, "cspz", 3720, 900, L),
                    col("等级", 4680, 540, "csdj", 4680, 540, L),
                    col("采摘人员", 5280, 900, "csry", 5280, 900, L),
                    col("采收数量(kg)", 6240, 1260, "cssl", 6240, 1260, R),
                    col("采收日期", 7740, 990, "csdate", 7560, 1140, R),
                },
                {total("合计:", 0, 690), count("cscode", 555, 1200), sum("cssl", 5700, 1800, R)}});

    all.append({"DataReportYGB", "用工记录表", "ygb", 3255, 2220, 1470, 255, 315,
                {
                    col("工人姓名", 0, 1020, "yggrName", 0, 1020, L),
                    col("园地名称", 1080, 1320, "ygydName", 1080, 1320, L),
                    col("工作内容", 2460, 960, "ygname", 2460, 960, L),
                    col("天数", 3480, 720, "ygts", 3480, 720, R),
                    col("日工资", 4260, 840, "ygrgz", 4260, 840, R, F2),
                    col("计件数量", 5160, 900, "ygjs", 5160, 900, R),
                    col("计件单价", 6120, 840, "ygjjdj", 6120, 840, R, F2),
                    col("工资", 7020, 660, "ygje", 6960, 720, R, F2),
                    col("用工日期", 7740, 990, "ygdate", 7740, 990, R),
                },
                {total("合计:", 0, 690), count("yggrName", 555, 600), sum("ygts", 3120, 1080, R),
                 sum("ygjs", 4980, 1080, R), sum("ygje", 6420, 1260, R, F2)}});

    all.append({"DataReportYDMZ", "园地面积统计表", "mztjb", 2813, 3105, 1470, 285, 345,
                {
                    col("园地编号", 135, 1575, "ydID", 135, 2670, L),
                    col("园地名称", 2940, 1320, "ydName", 2940, 3105, L),
                    col("园地面积(亩)", 6105, 1620, "ydmz", 6105, 2445, L),
                },
                {total("合计:", 135, 1575), count("ydName", 2940, 2310), sum("ydmz", 6105, 2550, L, F3)}});

    all.append({"DataReportZJSL", "种植信息统计表", "zjsltjb", 2805, 3105, 1560, 255, 330,
                {
                    col("园地编号", 135, 1575, "ydID", 135, 1950, L),
                    col("园地名称", 2220, 1320, "ydName", 2220, 2130, L),
                    col("种植品种", 4365, 1575, "ydpz", 4365, 2445, L),
                    col("种植数量(棵)", 6900, 1620, "ydsl", 6900, 1800, L),
                },
                {total("合计:", 135, 1575), count("ydName", 2220, 2310), sum("ydsl", 6900, 1710, L)}});

    all.append({"DataReportFLDate", "肥料信息统计表", "CmdFLBDate", 2820, 3090, 1485, 270, 315,
                fertilizerColumns(), fertilizerFooter()});

    all.append({"DataReportNYTJB", "农药信息统计表", "CmdNYTJB", 2820, 3090, 1470, 255, 315,
                {
                    col("农药名称", 0, 1320, "nyName", 0, 1335, L),
                    col("所属分类", 1425, 900, "nyzl", 1425, 1005, L),
                    col("产地厂商", 2460, 1140, "nycd", 2460, 1275, L),
                    col("单位", 3810, 465, "nydw", 3735, 540, R),
                    col("数量", 4500, 480, "nysl", 4320, 660, R),
                    col("单价", 4995, 600, "nydj", 4950, 645, R, F2),
                    col("金额", 5625, 960, "nyje", 5625, 960, R, F2),
                    col("购买地点", 6645, 885, "nydd", 6645, 855, L),
                    col("购买日期", 7740, 990, "nydate", 7560, 1140, R),
                },
                {total("合计:", 0, 690), count("nyName", 555, 1065), sum("nysl", 3150, 1830, R),
                 sum("nyje", 4980, 1605, R, F2)}});

    all.append({"DataReportQTTJB", "其他工作信息统计表", "CmdQTTJB", 2385, 3960, 1485, 255, 315,
                {
                    col("工作名称", 0, 1020, "qtname", 0, 1035, L),
                    col("工作内容", 1035, 900, "qtny", 1035, 945, L),
                    col("园地名称", 1950, 915, "qtydName", 1950, 855, L),
                    col("种植品种", 2850, 900, "qtydpz", 2850, 930, L, G, R),
                    col("果树数量", 3735, 915, "qtydsl", 3795, 855, R),
                    col("所需天数", 4710, 885, "qtts", 4665, 930, R),
                    col("起始日期", 5700, 885, "qtstartdate", 5700, 1065, L),
                    col("结束日期", 6960, 885, "qtenddate", 6765, 1080, R),
                    col("所需费用", 7845, 885, "qtfy", 7845, 885, R, F2),
                },
                {total("合计:", 0, 690), count("qtname", 555, 1065), sum("qtydsl", 3210, 1440, R),
                 sum("qtts", 4770, 825, R), sum("qtfy", 6735, 1995, R, F2)}});

    all.append({"DataReportSRTJB", "收入信息统计表", "CmdSRTJB", 2820, 3090, 1470, 270, 330,
                {
                    col("收入名称", 0, 1320, "srname", 0, 1665, L),
                    col("收入金额", 1665, 900, "srje", 1665, 1680, L, F2),
                    col("园地名称", 3345, 1140, "srydName", 3345, 1200, L),
                    col("园地面积", 4560, 975, "srydmz", 4560, 975, L),
                    col("种植品种", 5535, 915, "srydpz", 5535, 945, L),
                    col("种植数量", 6480, 960, "srydsl", 6480, 1140, L),
                    col("收入日期", 7740, 990, "srdate", 7590, 1140, R),
                },
                {total("合计:", 0, 690), count("srname", 555, 1065), sum("srje", 1665, 1845, L, F2),
                 sum("srydmz", 4560, 1785, L, F3), sum("srydsl", 6480, 1980, L, F0)}});

    return all;
}

} // namespace

const QList<ReportDefinition> &definitions()
{
    static const QList<ReportDefinition> all = build();
    return all;
}

const ReportDefinition *definition(const QString &name)
{
    for (const ReportDefinition &d : definitions())
        if (d.name == name)
            return &d;
    return nullptr;
}

} // namespace Reports
