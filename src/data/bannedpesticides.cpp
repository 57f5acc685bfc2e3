#include "data/bannedpesticides.h"

#include <algorithm>

namespace BannedPesticides {
namespace {

QList<Entry> build()
{
    const QString n199 = QStringLiteral("农业部公告第199号（2002年）");
    const QString n322 = QStringLiteral("农业部公告第322号（2003年）");
    const QString n1157 = QStringLiteral("农业部等部门公告第1157号（2009年）");
    const QString n1586 = QStringLiteral("农业部等部门公告第1586号（2011年）");
    const QString n1745 = QStringLiteral("农业部等部门公告第1745号（2012年）");
    const QString n2032 = QStringLiteral("农业部公告第2032号（2013年）");
    const QString n2445 = QStringLiteral("农业部公告第2445号（2016年）");
    const QString n2552 = QStringLiteral("农业部公告第2552号（2017年）");
    const QString n148 = QStringLiteral("农业农村部等部门公告第148号（2019年）");
    const QString n536 = QStringLiteral("农业农村部公告第536号（2022年）");
    const QString n736 = QStringLiteral("农业农村部公告第736号（2023年）");
    const QString everyUse = QStringLiteral("禁止生产、销售和使用");
    const QString fruitEtc = QStringLiteral("禁止在蔬菜、果树、茶叶、中草药材上使用");
    const QString fruitEtc2019 = QStringLiteral("禁止在蔬菜、瓜果、茶叶、菌类和中草药材上使用");

    QList<Entry> list;
    auto add = [&list](const QStringList &names, int year, Scope scope, const QString &uses, const QString &source,
                       const QList<QStringList> &aliases = {}) {
        for (int i = 0; i < names.size(); ++i)
            list.append({names.at(i), i < aliases.size() ? aliases.at(i) : QStringList(), year, scope, uses, source});
    };

    // Banned for every use.
    add({QStringLiteral("六六六"), QStringLiteral("滴滴涕"), QStringLiteral("毒杀芬"), QStringLiteral("二溴氯丙烷"),
         QStringLiteral("杀虫脒"), QStringLiteral("二溴乙烷"), QStringLiteral("除草醚"), QStringLiteral("艾氏剂"),
         QStringLiteral("狄氏剂"), QStringLiteral("汞制剂"), QStringLiteral("砷类"), QStringLiteral("铅类"),
         QStringLiteral("敌枯双"), QStringLiteral("氟乙酰胺"), QStringLiteral("甘氟"), QStringLiteral("毒鼠强"),
         QStringLiteral("氟乙酸钠"), QStringLiteral("毒鼠硅")},
        2002, Scope::Everywhere, everyUse, n199, {{}, {QStringLiteral("DDT")}});
    add({QStringLiteral("甲胺磷"), QStringLiteral("甲基对硫磷"), QStringLiteral("对硫磷"), QStringLiteral("久效磷"),
         QStringLiteral("磷胺")},
        2007, Scope::Everywhere, everyUse, n322, {{}, {QStringLiteral("甲基1605")}, {QStringLiteral("1605")}});
    add({QStringLiteral("苯线磷"), QStringLiteral("地虫硫磷"), QStringLiteral("甲基硫环磷"), QStringLiteral("磷化钙"),
         QStringLiteral("磷化镁"), QStringLiteral("磷化锌"), QStringLiteral("硫线磷"), QStringLiteral("蝇毒磷"),
         QStringLiteral("治螟磷"), QStringLiteral("特丁硫磷")},
        2013, Scope::Everywhere, everyUse, n1586);
    add({QStringLiteral("氯磺隆"), QStringLiteral("福美胂"), QStringLiteral("福美甲胂")}, 2015, Scope::Everywhere,
        everyUse, n2032);
    add({QStringLiteral("百草枯")}, 2016, Scope::Everywhere,
        QStringLiteral("水剂自2016年7月1日起停止在国内销售和使用"), n1745, {{QStringLiteral("克无踪")}});
    add({QStringLiteral("胺苯磺隆"), QStringLiteral("甲磺隆")}, 2017, Scope::Everywhere, everyUse, n2032);
    add({QStringLiteral("三氯杀螨醇")}, 2018, Scope::Everywhere, everyUse, n2445, {{QStringLiteral("开乐散")}});
    add({QStringLiteral("硫丹")}, 2019, Scope::Everywhere, everyUse, n2552);
    add({QStringLiteral("溴甲烷")}, 2019, Scope::Everywhere, QStringLiteral("禁止在农业上使用，只可用于检疫熏蒸处理"),
        n2552);
    add({QStringLiteral("氟虫胺")}, 2020, Scope::Everywhere, everyUse, n148);
    add({QStringLiteral("2,4-滴丁酯")}, 2023, Scope::Everywhere, everyUse, n2445);
    add({QStringLiteral("甲拌磷"), QStringLiteral("甲基异柳磷"), QStringLiteral("水胺硫磷"), QStringLiteral("灭线磷")},
        2024, Scope::Everywhere, everyUse, n536, {{QStringLiteral("3911")}});
    add({QStringLiteral("克百威"), QStringLiteral("氧乐果"), QStringLiteral("灭多威"), QStringLiteral("涕灭威")}, 2026,
        Scope::Everywhere, everyUse, n736,
        {{QStringLiteral("呋喃丹")}, {QStringLiteral("氧化乐果")}, {}, {QStringLiteral("铁灭克")}});

    // Banned on fruit trees. Most of these were banned everywhere later and stand in both parts.
    add({QStringLiteral("甲胺磷"), QStringLiteral("甲基对硫磷"), QStringLiteral("对硫磷"), QStringLiteral("久效磷"),
         QStringLiteral("磷胺"), QStringLiteral("甲拌磷"), QStringLiteral("甲基异柳磷"), QStringLiteral("特丁硫磷"),
         QStringLiteral("甲基硫环磷"), QStringLiteral("治螟磷"), QStringLiteral("内吸磷"), QStringLiteral("克百威"),
         QStringLiteral("涕灭威"), QStringLiteral("灭线磷"), QStringLiteral("硫环磷"), QStringLiteral("蝇毒磷"),
         QStringLiteral("地虫硫磷"), QStringLiteral("氯唑磷"), QStringLiteral("苯线磷")},
        2002, Scope::FruitTrees, fruitEtc, n199,
        {{}, {QStringLiteral("甲基1605")}, {QStringLiteral("1605")}, {}, {}, {QStringLiteral("3911")}, {}, {}, {}, {},
         {QStringLiteral("1059")}, {QStringLiteral("呋喃丹")}, {QStringLiteral("铁灭克")}});
    add({QStringLiteral("氧乐果"), QStringLiteral("水胺硫磷")}, 2011, Scope::FruitTrees,
        QStringLiteral("禁止在柑橘树上使用"), n1586, {{QStringLiteral("氧化乐果")}});
    add({QStringLiteral("灭多威")}, 2011, Scope::FruitTrees, QStringLiteral("禁止在柑橘树、苹果树、茶树、十字花科蔬菜上使用"),
        n1586);
    add({QStringLiteral("硫丹")}, 2011, Scope::FruitTrees, QStringLiteral("禁止在苹果树、茶树上使用"), n1586);
    add({QStringLiteral("氟虫腈")}, 2009, Scope::FruitTrees,
        QStringLiteral("除卫生用、玉米等部分旱田种子包衣剂外，禁止在其他方面使用"), n1157);
    add({QStringLiteral("乙酰甲胺磷"), QStringLiteral("丁硫克百威"), QStringLiteral("乐果")}, 2019, Scope::FruitTrees,
        fruitEtc2019, n2552);
    return list;
}

} // namespace

const QList<Entry> &all()
{
    static const QList<Entry> list = build();
    return list;
}

const Entry *find(const QString &productName, int year)
{
    // Every name and alias, longest first, so that a name inside a longer one (甲胺磷 in 乙酰甲胺磷, 乐果 in
    // 氧乐果) is only taken where the longer one is not written. Equal names lie next to each other.
    struct Name {
        QString text;
        const Entry *entry;
    };
    static const QList<Name> names = [] {
        QList<Name> list;
        for (const Entry &entry : all()) {
            list.append({entry.name, &entry});
            for (const QString &alias : entry.aliases)
                list.append({alias, &entry});
        }
        std::stable_sort(list.begin(), list.end(), [](const Name &a, const Name &b) {
            if (a.text.size() != b.text.size())
                return a.text.size() > b.text.size();
            return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
        });
        return list;
    }();

    QString text = productName.simplified();
    const Entry *found = nullptr;
    for (qsizetype i = 0; i < names.size();) {
        const QString &word = names.at(i).text;
        qsizetype next = i;
        while (next < names.size() && names.at(next).text.compare(word, Qt::CaseInsensitive) == 0)
            ++next;
        if (text.contains(word, Qt::CaseInsensitive)) {
            // A ban for every use counts before one on fruit trees.
            for (qsizetype k = i; k < next; ++k) {
                const Entry *entry = names.at(k).entry;
                if (entry->year <= year
                    && (!found || (entry->scope == Scope::Everywhere && found->scope != Scope::Everywhere)))
                    found = entry;
            }
            // The words are taken: a shorter name inside them is not another pesticide.
            text.replace(word, QString(word.size(), QChar(0x25A1)), Qt::CaseInsensitive);
        }
        i = next;
    }
    return found;
}

QString html()
{
    QString out;
    const struct {
        Scope scope;
        QString heading;
    } parts[] = {
        {Scope::Everywhere, QStringLiteral("一、全面禁止生产、销售和使用的农药")},
        {Scope::FruitTrees, QStringLiteral("二、禁止在果树上使用的农药")},
    };
    for (const auto &part : parts) {
        out += QStringLiteral("<h2>%1</h2>").arg(part.heading);
        out += QStringLiteral("<table class=\"list\" border=\"1\" cellspacing=\"0\" cellpadding=\"5\">"
                              "<tr><th>序号</th><th>农药名称</th><th>又名</th><th>禁用年份</th><th>禁用范围</th>"
                              "<th>依据</th></tr>");
        int number = 0;
        for (const Entry &e : all()) {
            if (e.scope != part.scope)
                continue;
            out += QStringLiteral("<tr><td align=\"center\">%1</td><td>%2</td><td>%3</td><td align=\"center\">%4</td>"
                                  "<td>%5</td><td>%6</td></tr>")
                       .arg(++number)
                       .arg(e.name.toHtmlEscaped(), e.aliases.join(QStringLiteral("、")).toHtmlEscaped())
                       .arg(e.year)
                       .arg(e.uses.toHtmlEscaped(), e.source.toHtmlEscaped());
        }
        out += QStringLiteral("</table>");
    }
    return out;
}

} // namespace BannedPesticides
