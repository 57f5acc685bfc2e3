#include "reportfixture.h"

#include "testdatabase.h"

#include <QVariant>

namespace {
const QVariant Null;

void insert(TestDatabase &db, const char *table, const QList<QVariantList> &rows)
{
    for (const QVariantList &row : rows) {
        QStringList marks;
        for (int i = 0; i < row.size(); ++i)
            marks << QStringLiteral("?");
        db.exec(QStringLiteral("insert into %1 values (%2)").arg(QLatin1String(table), marks.join(QLatin1Char(','))),
                row);
    }
}
} // namespace

void addReportFixture(TestDatabase &db)
{
    // ydID, ydName, ydmz, ydtr, ydpz, ydsl, yddj, ydje, ydfy, yddate, ydmemo
    insert(db, "ydb",
           {{"2024031508300011", "东坡一号地", 12.5, "沙壤土", "红富士", 300, 8.5, 2550, 1200.75, "2024-03-15", Null},
            {"2024031608300012", "西山果园红富士苹果示范基地", 8.25, "黄土", "嘎啦", Null, 6, 49.5, 300, "2024-03-16",
             "新栽"},
            {"2024031708300013", "", 3.125, "", "秦冠", 120, 2.675, 321, Null, "2023-11-01", Null}});
    // flID, flName, flzl, flcd, flsl, fldj, flje, fldd, fldate, flmemo
    insert(db, "flb",
           {{"2024021008300021", "复合肥", "混合肥料", "山东金正大生态工程股份有限公司", 50, 2.675, 133.75, "县农资站",
             "2024-02-10", Null},
            {"2024010508300022", "尿素", "无机肥料", "中化化肥", 100, 1.8, 180, "镇供销社", "2024-01-05", Null},
            {"2024030108300023", "", "有机肥料", "自制", Null, Null, Null, "", "2024-03-01", Null}});
    // nyID, nyName, nyzl, nycd, nydw, nysl, nydj, nyje, nydd, nydate, nymemo
    insert(db, "nyb",
           {{"2024040208300031", "吡虫啉", "杀虫剂", "江苏红太阳", "ml", 20, 12.5, 250, "农资站", "2024-04-02", Null},
            {"2024051008300032", "多菌灵", "杀菌剂", "四川国光农化股份有限公司", "g", 500, 0.046, 23, "镇供销社",
             "2024-05-10", Null},
            {"2024032008300033", "石硫合剂", "杀菌剂", "", "kg", 2.5, Null, Null, Null, "2024-03-20", Null}});
    // sfID, sfydid, sfydName, sfydmz, sfydpz, sfydsl, sfflid, sfflName, sfflsl, sffldj, sfflje, sfsl, sfje,
    // sfdate, sfmemo
    insert(db, "sfb",
           {{"2024032008300041", "2024031508300011", "东坡一号地", 12.5, "红富士", 300, "2024021008300021", "复合肥",
             50, 2.675, 133.75, 20, 53.5, "2024-03-20", Null},
            {"2024031808300042", "2024031608300012", "西山果园红富士苹果示范基地", 8.25, "嘎啦", 150,
             "2024010508300022", "尿素", 100, 1.8, 180, 10.25, 18.45, "2024-03-18", Null},
            {"2024040108300043", "2024031708300013", "", 3.125, "秦冠", Null, "2024010508300022", "尿素", 100, 1.8,
             180, Null, Null, "2024-04-01", Null}});
    // syID, syydid, syydName, syydmz, syydpz, syydsl, synyid, synyName, synysl, synydj, synyje, sysl, syje,
    // sydate, symemo
    insert(db, "syb",
           {{"2024042508300051", "2024031508300011", "东坡一号地", 12.5, "红富士", 300, "2024040208300031", "吡虫啉",
             20, 12.5, 250, 5.5, 68.75, "2024-04-25", Null},
            {"2024051208300052", "2024031608300012", "西山果园红富士苹果示范基地", 8.25, "嘎啦", 150,
             "2024051008300032", "多菌灵", 500, 0.046, 23, 120.05, 5.5223, "2024-05-12", Null}});
    // qtid, qtydid, qtydName, qtydpz, qtydmz, qtydsl, qtname, qtny, qtts, qtfy, qtstartdate, qtenddate, qtmemo
    insert(db, "qtb",
           {{"2024050108300061", "2024031508300011", "东坡一号地", "红富士", 12.5, 300, "疏花疏果", "人工疏除过密花果",
             3, 450, "2024-05-01", "2024-05-03", Null},
            {"2024061508300062", "2024031608300012", "西山果园红富士苹果示范基地", "嘎啦", 8.25, 150, "套袋",
             "果实套袋防虫防病，提高果面光洁度", 5, 1200.5, "2024-06-15", "2024-06-19", Null},
            {"2024030108300063", "2024031708300013", "", "秦冠", 3.125, Null, "", "", Null, Null, "2024-03-01",
             Null, Null}});
    // srid, srydid, srydName, srydmz, srydpz, srydsl, srname, srje, srdate, srmemo
    insert(db, "srb",
           {{"2024092008300071", "2024031508300011", "东坡一号地", 12.5, "红富士", 300, "苹果销售", 18500.5,
             "2024-09-20", Null},
            {"2024100208300072", "2024031608300012", "西山果园红富士苹果示范基地", 8.25, "嘎啦", 150, "观光采摘",
             3260.125, "2024-10-02", Null},
            {"2024081108300073", "2024031708300013", "", 3.125, "秦冠", Null, "", Null, "2024-08-11", Null}});
    // csID, csydid, csydName, csydmz, cspz, csydsl, cscode, csdate, cssl, csdj, csry, csreason, csmemo
    insert(db, "csb",
           {{"2024091808300081", "2024031508300011", "东坡一号地", 12.5, "红富士", 300, "东坡一号地-20240918-01",
             "2024-09-18", 1850.5, "一级", "张三组", Null, Null},
            {"2024091808300082", "2024031608300012", "西山果园红富士苹果示范基地", 8.25, "嘎啦", 150,
             "西山果园红富士苹果示范基地-20240918-01", "2024-09-18", 920.25, "特级", "", "超市急需", Null},
            {"2024090508300083", "2024031708300013", "", 3.125, "秦冠", Null, "-20240905-01", "2024-09-05", Null,
             Null, Null, Null, Null}});
    // ygID, yggrid, yggrName, yggrdh, ygydid, ygydName, ygydmz, ygydpz, ygydsl, ygname, ygdate, ygts, ygrgz,
    // ygjs, ygjjdj, ygje, ygcode, ygmemo
    insert(db, "ygb",
           {{"2024091808300091", "2024010108300001", "张三", "13800000001", "2024031508300011", "东坡一号地", 12.5,
             "红富士", 300, "采收", "2024-09-18", Null, 120, 40, 3, 120, "东坡一号地-20240918-01", Null},
            {"2024031008300092", "2024010108300002", "李四", "13800000002", "2024031608300012",
             "西山果园红富士苹果示范基地", 8.25, "嘎啦", 150, "修剪", "2024-03-10", 0.5, 150, Null, Null, 75, Null,
             "半天"},
            {"2024031008300093", "2024010108300003", "王五", "", "2024031508300011", "东坡一号地", 12.5, "红富士", 300,
             "修剪", "2024-03-10", 1, 120, Null, Null, 120, Null, Null}});
}
