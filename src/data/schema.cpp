#include "data/schema.h"

#include <QHash>

#include <QRegularExpression>
#include <QtGlobal>

namespace Schema {
namespace {

using T = ColumnType;

Column id(const char *name) { return {QString::fromLatin1(name), T::Id, 16}; }
Column text(const char *name, int width = 0) { return {QString::fromLatin1(name), T::Text, width}; }
Column number(const char *name) { return {QString::fromLatin1(name), T::Number, 0}; }
Column date(const char *name) { return {QString::fromLatin1(name), T::Date, 0}; }
Column dateText(const char *name) { return {QString::fromLatin1(name), T::DateText, 0}; }
Column memo(const char *name) { return {QString::fromLatin1(name), T::Memo, 500}; }

// Lots stored before the codes were unique may share one. The lot a certificate names keeps it (else the
// first saved); each other one keeps its code with its own ID after it ("东园-20240915-01-2024091500000007"),
// so that no lot is lost and each is still found by the code it had. An empty code is no code.
QStringList lotCodesMadeUnique()
{
    const QString certified = QStringLiteral("exists (select 1 from hgzcs h where h.hccsid = %1.csID)");
    return {QStringLiteral("UPDATE csb SET cscode = NULL WHERE cscode = ''"),
            QStringLiteral("UPDATE csb SET cscode = cscode || '-' || csID WHERE EXISTS (SELECT 1 FROM csb o "
                           "WHERE o.cscode = csb.cscode AND o.csID <> csb.csID AND ((%1 AND NOT %2) OR "
                           "((%1) = (%2) AND o.csID < csb.csID)))")
                .arg(certified.arg(QStringLiteral("o")), certified.arg(QStringLiteral("csb")))};
}

} // namespace

QString yearOf(const QString &dateColumn)
{
    return QStringLiteral("substr(%1, 1, 4)").arg(dateColumn);
}

namespace {

QList<Table> buildTables()
{
    return {
        {QStringLiteral("ydb"),
         {id("ydID"), text("ydName", 20), number("ydmz"), text("ydtr", 40), text("ydpz", 20), number("ydsl"),
          number("yddj"), number("ydje"), number("ydfy"), dateText("yddate"), memo("ydmemo")},
         {{"ydName"}, {"yddate"}, {"ydName", "yddate"},
          // The plots by name a page at a time, and the sums of their areas and trees from the index alone.
          {"ydName", "ydID", "ydmz", "ydsl"},
          // Planting costs per year, grouped in index order.
          {yearOf(QStringLiteral("yddate")), "ydje", "ydfy"}}},
        // Every list's order, its date (or name) and then the ID, is an index of its own: the lists read a
        // page after or before a known row by that pair.
        {QStringLiteral("flb"),
         {id("flID"), text("flName", 20), text("flzl", 20), text("flcd", 50), number("flsl"), number("fldj"),
          number("flje"), text("fldd", 50), date("fldate"), memo("flmemo")},
         {{"fldate"}, {"flName"}, {"flName", "fldate"}, {"fldate", "flName", "flID"}, {"fldate", "flID"}}},
        {QStringLiteral("nyb"),
         {id("nyID"), text("nyName", 20), text("nyzl", 50), text("nycd", 50), text("nydw", 5), number("nysl"),
          number("nydj"), number("nyje"), text("nydd", 50), date("nydate"), memo("nymemo")},
         {{"nydate"}, {"nyName"}, {"nyName", "nydate"}, {"nydate", "nyName", "nyID"}, {"nydate", "nyID"}}},
        {QStringLiteral("sfb"),
         {id("sfID"), text("sfydid"), text("sfydName", 20), number("sfydmz"), text("sfydpz"), number("sfydsl"),
          text("sfflid"), text("sfflName", 20), number("sfflsl"), number("sffldj"), number("sfflje"),
          number("sfsl"), number("sfje"), dateText("sfdate"), memo("sfmemo")},
         {{"sfdate"}, {"sfydName"}, {"sfydName", "sfdate"}, {"sfdate", "sfID"},
          // What is left of each purchase: grouped in index order, read from the index alone.
          {"sfflid", "sfflName", "sfflsl", "sffldj", "sfsl"},
          // What each plot cost: one plot's sums over any date range from the index alone; every plot's
          // sums per year grouped in index order.
          {"sfydid", "sfdate", "sfje"}, {yearOf(QStringLiteral("sfdate")), "sfje"}}},
        {QStringLiteral("syb"),
         {id("syID"), text("syydid"), text("syydName", 20), number("syydmz"), text("syydpz"), number("syydsl"),
          text("synyid"), text("synyName", 20), number("synysl"), number("synydj"), number("synyje"),
          number("sysl"), number("syje"), dateText("sydate"), memo("symemo")},
         {{"sydate"}, {"syydName"}, {"syydName", "sydate"}, {"sydate", "syID"}, {"synyid", "synyName", "synysl", "synydj", "sysl"},
          {"syydid", "sydate", "syje"}, {yearOf(QStringLiteral("sydate")), "syje"}}},
        {QStringLiteral("qtb"),
         {id("qtid"), text("qtydid"), text("qtydName", 20), text("qtydpz"), number("qtydmz"), number("qtydsl"),
          text("qtname", 20), text("qtny", 100), number("qtts"), number("qtfy"), date("qtstartdate"),
          date("qtenddate"), memo("qtmemo")},
         {{"qtstartdate"}, {"qtydName"}, {"qtydName", "qtstartdate"}, {"qtstartdate", "qtid"},
          {"qtydid", "qtstartdate", "qtfy"}, {yearOf(QStringLiteral("qtstartdate")), "qtfy"}}},
        {QStringLiteral("srb"),
         {id("srid"), text("srydid"), text("srydName", 20), number("srydmz"), text("srydpz"), number("srydsl"),
          text("srname", 20), number("srje"), date("srdate"), memo("srmemo")},
         {{"srdate"}, {"srydName"}, {"srydName", "srdate"}, {"srdate", "srid"},
          {"srydid", "srdate", "srje"}, {yearOf(QStringLiteral("srdate")), "srje"}}},
        {QStringLiteral("User"),
         {text("User_ID"), text("User_Password"), text("User_Right"),
          {QStringLiteral("User_Time"), T::DateTime, 0}},
         {{"User_Time"}}},
    };
}

// Tables of later versions. Their numbers may be empty: an interval or a limit not set.
QList<Table> buildLaterTables()
{
    return {
        {SafetyTable,
         {text("aqName", 20), number("aqts"), number("aqcs"), memo("aqmemo"),
          {QStringLiteral("aqjrsj"), T::Number, 0, 7}},
         {},
         2},
        // Every change made by the program (version 4): its ID orders the entries as they were made; the
        // record before and after, whole, as JSON.
        {HistoryTable,
         {text("hID"), {QStringLiteral("hTime"), T::DateTime, 0}, text("hUser"), text("hAction"), text("hTable"),
          text("hRecord"), text("hWindow"), text("hBefore"), text("hAfter"), text("hNote")},
         {{"hTable", "hRecord", "hID"}, {"hTime", "hID"}},
         4},
        // Harvest lots (version 5): the plot copied as the other plot records copy it, the variety
        // harvested (the plot's, or another for a grafted plot), the lot code the program gives each lot,
        // and the reason typed when a lot was picked inside a spraying's safety interval.
        {QStringLiteral("csb"),
         {id("csID"), text("csydid"), text("csydName", 20), number("csydmz"), text("cspz", 20), number("csydsl"),
          text("cscode", 40), date("csdate"), number("cssl"), text("csdj", 10), text("csry", 50),
          text("csreason", 200), memo("csmemo")},
         {{"csdate"}, {"csydName"}, {"csydName", "csdate"}, {"csdate", "csID"}, {"cscode"}, {"cspz", "csdate"},
          {"csydid", "csdate", "cssl"},
          // The yield of a range of seasons per plot and variety, grouped in index order from the index
          // alone; the kilograms of every season for the plot economics too.
          {yearOf(QStringLiteral("csdate")), "csydid", "cspz", "cssl", "csydmz", "csydsl"}},
         5,
         // A lot's code names one lot on its certificates.
         {{"cscode"}},
         lotCodesMadeUnique()},
        // The certificates issued (version 5), one row each, never deleted but by an initialisation: the
        // number, what the certificate says, the lot codes it covers, who issued it and how often it was
        // printed again.
        {CertificateTable,
         {text("hgzID", 20), date("hgzdate"), text("hgzproduct", 50), number("hgzsl"), text("hgzcd", 100),
          text("hgzscz", 50), text("hgzlx", 50), text("hgzyj", 50), text("hgzbuyer", 50), text("hgzlots"),
          text("hgzuser", 20), {QStringLiteral("hgztime"), T::DateTime, 0}, number("hgzbd"), memo("hgzmemo"),
          // Version 10: the form it was printed in (empty for those issued before: they keep their wording),
          // the harvest dates of its lots, the test report behind a tested basis and its laboratory, and
          // its withdrawal (作废: the flag, who, when, why).
          {QStringLiteral("hgzbs"), T::Number, 0, 10}, {QStringLiteral("hgzcsrq"), T::Text, 0, 10},
          {QStringLiteral("hgzbgbh"), T::Text, 50, 10}, {QStringLiteral("hgzjcjg"), T::Text, 50, 10},
          {QStringLiteral("hgzzf"), T::Number, 0, 10}, {QStringLiteral("hgzzfuser"), T::Text, 20, 10},
          {QStringLiteral("hgzzftime"), T::DateTime, 0, 10}, {QStringLiteral("hgzzfyy"), T::Text, 100, 10}},
         {{"hgzdate", "hgzID"}},
         5},
        // The weight each certificate takes from each lot: a lot's certified total is its lines' sum.
        {CertificateLotsTable,
         {id("hcID"), text("hchgzid", 20), text("hccsid"), text("hccode", 40), number("hcsl")},
         {{"hccsid", "hcsl"}, {"hchgzid"}},
         5},
        // The producer named on every certificate (one row): name, origin down to the village, contact,
        // the usual basis of the commitment.
        {ProducerTable,
         {text("sczName", 50), text("sczcd", 100), text("sczlx", 50), text("sczyj", 50)},
         {},
         5},
        // Workers (version 6): told apart by name and phone; the day and piece rates in force now (each
        // labour entry keeps the rates it was paid at), the unit of the piece rate, crew, 在职 or 停用.
        {QStringLiteral("grb"),
         {id("grID"), text("grName", 20), text("grdh", 20), number("grrgz"), number("grjjdj"), text("grjjdw", 4),
          text("grbz", 20), text("grzt", 4), date("grdate"), memo("grmemo")},
         {{"grdate"}, {"grName"}, {"grName", "grdate"}, {"grName", "grID"}, {"grzt", "grName", "grdh"}},
         6},
        // Labour entries (version 6): one worker, one day, one plot and one work; days and pieces kept apart,
        // each with the rate it was paid at, and the amount they make. Picking may name its harvest lot.
        {QStringLiteral("ygb"),
         {id("ygID"), text("yggrid"), text("yggrName", 20), text("yggrdh", 20), text("ygydid"), text("ygydName", 20),
          number("ygydmz"), text("ygydpz"), number("ygydsl"), text("ygname", 20), date("ygdate"), number("ygts"),
          number("ygrgz"), number("ygjs"), number("ygjjdj"), number("ygje"), text("ygcode", 40), memo("ygmemo")},
         {{"ygdate"}, {"yggrName"}, {"yggrName", "ygdate"}, {"ygdate", "ygID"}, {"yggrid", "ygdate"}, {"ygcode", "ygjs"},
          // What each plot's labour cost, as the other plot records: one plot over a range, all plots per year.
          {"ygydid", "ygdate", "ygje"}, {yearOf(QStringLiteral("ygdate")), "ygje"},
          // A period's wages per worker from the index alone.
          {"ygdate", "yggrid", "ygts", "ygjs", "ygje"}},
         6},
        // Advances and payments of wages (version 6): 预支 during the season, 结算 at its end.
        {QStringLiteral("gzb"),
         {id("gzID"), text("gzgrid"), text("gzgrName", 20), text("gzgrdh", 20), text("gzlb", 4), number("gzje"),
          date("gzdate"), memo("gzmemo")},
         {{"gzdate"}, {"gzgrName"}, {"gzgrName", "gzdate"}, {"gzdate", "gzID"}, {"gzgrid", "gzdate", "gzje"}},
         6},
        // Settled periods (version 6): a worker's entries and payments from jqstart to jqend no longer
        // change but by an administrator.
        {SettlementTable,
         {id("jqID"), text("jqgrid"), text("jqgrName", 20), date("jqstart"), date("jqend"), number("jqje"),
          text("jquser", 20), {QStringLiteral("jqtime"), T::DateTime, 0}, memo("jqmemo")},
         {{"jqgrid", "jqstart", "jqend"}},
         6},
        // Tasks of the season plan (version 7): one plot, one day, one work (施肥, 用药 or 其他工作 with its
        // name), the purchase planned and the quantity for the plot. Its state is 计划, 完成 (jhjlid: the
        // record that did it) or 跳过 (jhyy: why); the tasks one rule made share a series (jhxl) and the rule's
        // words (jhgz).
        {QStringLiteral("jhb"),
         {id("jhID"), text("jhydid"), text("jhydName", 20), text("jhlx", 4), text("jhname", 20), date("jhdate"),
          text("jhnzid"), text("jhnzName", 20), number("jhsl"), text("jhzt", 4), text("jhyy", 50), text("jhjlid"),
          text("jhxl"), text("jhgz", 50), memo("jhmemo")},
         {{"jhdate"}, {"jhydName"}, {"jhydName", "jhdate"}, {"jhdate", "jhID"}, {"jhzt", "jhdate"}, {"jhydid", "jhdate"}, {"jhxl"},
          {"jhjlid"}},
         7},
        // Season templates (version 7): each line a work with its material and quantity per plot, from a
        // month-day to a month-day every so many days (0: once), under the template's name and crop.
        {QStringLiteral("jhmb"),
         {id("mbID"), text("mbName", 20), text("mbzw", 10), text("mblx", 4), text("mbgzmc", 20), text("mbnzName", 20),
          number("mbsl"), text("mbstart", 5), number("mbjg"), text("mbend", 5), memo("mbmemo")},
         {{"mbName"}},
         7},
        // Low-stock thresholds (version 7): what is left of a material name below kcyz is told on the panel.
        {QStringLiteral("kcyjb"), {text("kcName", 20), number("kcyz"), memo("kcmemo")}, {}, 7},
        // Settings every computer on the database shares (version 7).
        {QStringLiteral("xtsz"), {text("szName", 40), text("szValue", 200)}, {}, 7},
        // Imports of spreadsheets (version 8): which file, into which kind, by whom and when, the records it
        // wrote and the plots, purchases or workers it made (drxj), its state (导入, 已撤销) and the backup made
        // before it; drmx lists every row it wrote, so that undoing it takes out exactly those. A table's first
        // column is its key, and one import lists many rows (a plot and a record may even share an ID): drmx's
        // key is the import, the table and the record together.
        {QStringLiteral("drjl"),
         {id("drID"), {QStringLiteral("drTime"), T::DateTime, 0}, text("drUser", 20), text("drFile", 255),
          text("drKind", 4), number("drts"), number("drxj"), text("drzt", 4), text("drBackup", 255), memo("drmemo")},
         {{"drTime"}},
         8},
        // mxKey: the import, the table and the record together, one row each.
        {QStringLiteral("drmx"), {text("mxKey", 44), text("mxdrid", 16), text("mxTable", 10), text("mxRecord", 16)},
         {{"mxdrid", "mxTable"}},
         8},
    };
}

const QList<Table> &laterTables()
{
    static const QList<Table> all = buildLaterTables();
    return all;
}

// Declared types: text widths as declared sizes, numbers as REAL, dates as text in the program's forms.
// Every text column compares without regard to letter case, as names and duplicate checks expect.
QString declaredType(const Column &c, bool isKey)
{
    QString type;
    switch (c.type) {
    case T::Id: type = QStringLiteral("VARCHAR(16)"); break;
    case T::Text: type = c.width > 0 ? QStringLiteral("VARCHAR(%1)").arg(c.width) : QStringLiteral("TEXT"); break;
    case T::Number: return QStringLiteral("REAL");
    case T::Date:
    case T::DateText: type = QStringLiteral("VARCHAR(10)"); break;
    case T::Memo: type = QStringLiteral("VARCHAR(%1)").arg(c.width); break;
    case T::DateTime: type = QStringLiteral("VARCHAR(19)"); break;
    }
    if (isKey)
        type += QStringLiteral(" NOT NULL PRIMARY KEY");
    return type + QStringLiteral(" COLLATE NOCASE");
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

const QList<Table> &tables()
{
    static const QList<Table> all = buildTables();
    return all;
}

Table tableAt(const Table &t, int version)
{
    Table shaped = t;
    if (version < UniqueIndexesSince)
        shaped.unique.clear();
    shaped.columns.clear();
    for (const Column &c : t.columns)
        if (c.since <= version)
            shaped.columns.append(c);
    return shaped;
}

QList<Table> tablesAt(int version)
{
    QList<Table> all;
    for (const Table &t : tables())
        all.append(tableAt(t, version));
    for (const Table &t : laterTables())
        if (t.since <= version)
            all.append(tableAt(t, version));
    return all;
}

QList<QPair<QString, Column>> columnsAddedIn(int version)
{
    QList<QPair<QString, Column>> added;
    for (const QList<Table> *list : {&tables(), &laterTables()})
        for (const Table &t : *list)
            for (const Column &c : t.columns)
                if (c.since == version && t.since < version)
                    added.append({t.name, c});
    return added;
}

QString addColumnStatement(const QString &tableName, const Column &column, Database::Engine engine)
{
    if (engine == Database::Engine::PostgreSQL)
        return QStringLiteral("ALTER TABLE ") + quoted(serverName(tableName)) + QStringLiteral(" ADD COLUMN ")
               + quoted(serverName(column.name))
               + (column.type == T::Number ? QStringLiteral(" DOUBLE PRECISION") : QStringLiteral(" CITEXT COLLATE \"C\""));
    return QStringLiteral("ALTER TABLE ") + quoted(tableName) + QStringLiteral(" ADD COLUMN ") + quoted(column.name)
           + QLatin1Char(' ') + declaredType(column, false);
}

const Table &table(const QString &name)
{
    // Looked up for every row an import or a list handles: by a hash of the names as the schema spells them
    // and in lower case, made once.
    static const QHash<QString, const Table *> byName = [] {
        QHash<QString, const Table *> names;
        for (const QList<Table> *list : {&tables(), &laterTables()})
            for (const Table &t : *list) {
                names.insert(t.name, &t);
                names.insert(t.name.toLower(), &t);
            }
        return names;
    }();
    if (const Table *found = byName.value(name))
        return *found;
    if (const Table *found = byName.value(name.toLower()))
        return *found;
    qFatal("unknown table %s", qPrintable(name));
}

QString serverName(const QString &name)
{
    return name == QLatin1String("User") ? name : name.toLower();
}

QString serverTypeName(const Column &column)
{
    return column.type == T::Number ? QStringLiteral("float8") : QStringLiteral("citext");
}

QStringList createStatements(int version, Database::Engine engine)
{
    QStringList statements;
    if (engine == Database::Engine::PostgreSQL)
        statements << QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext");
    for (const Table &t : tablesAt(version))
        statements << createStatements(t, engine);
    return statements;
}

QStringList createStatements(const Table &t, Database::Engine engine)
{
    const bool server = engine == Database::Engine::PostgreSQL;
    const auto name = [server](const QString &n) { return quoted(server ? serverName(n) : n); };
    const auto type = [server](const Column &c, bool isKey) {
        if (!server)
            return declaredType(c, isKey);
        const QString declared = c.type == T::Number ? QStringLiteral("DOUBLE PRECISION")
                                                     : QStringLiteral("CITEXT COLLATE \"C\"");
        return isKey ? declared + QStringLiteral(" NOT NULL PRIMARY KEY") : declared;
    };
    QStringList statements;
    QStringList defs;
    for (int i = 0; i < t.columns.size(); ++i)
        defs << name(t.columns[i].name) + QLatin1Char(' ') + type(t.columns[i], i == 0);
    statements << QStringLiteral("CREATE TABLE ") + name(t.name) + QStringLiteral(" (") + defs.join(QStringLiteral(", "))
                  + QLatin1Char(')');
    for (const Index &index : indexStatements(t, engine))
        statements << index.sql;
    return statements;
}

QList<Index> indexStatements(const Table &t, Database::Engine engine)
{
    const bool server = engine == Database::Engine::PostgreSQL;
    const auto name = [server](const QString &n) { return quoted(server ? serverName(n) : n); };
    QList<Index> statements;
    for (const QStringList &index : t.indexes) {
        QStringList cols, nameParts;
        for (const QString &c : index) {
            const bool expression = c.contains(QLatin1Char('('));
            cols << (expression ? QLatin1Char('(') + c + QLatin1Char(')') : name(c));
            nameParts << (expression ? QString(c).remove(QRegularExpression(QStringLiteral("\\W"))) : c);
        }
        QString indexName = QStringLiteral("ix_%1_%2").arg(t.name, nameParts.join(QLatin1Char('_')));
        if (server)
            indexName = indexName.toLower();
        // An upgrade adds the indexes of a later version to tables that exist.
        statements.append({indexName, QStringLiteral("CREATE INDEX IF NOT EXISTS ") + quoted(indexName)
                                          + QStringLiteral(" ON ") + name(t.name) + QStringLiteral(" (")
                                          + cols.join(QStringLiteral(", ")) + QLatin1Char(')')});
    }
    for (const QStringList &index : t.unique) {
        QStringList cols;
        for (const QString &c : index)
            cols << name(c);
        QString indexName = QStringLiteral("ux_%1_%2").arg(t.name, index.join(QLatin1Char('_')));
        if (server)
            indexName = indexName.toLower();
        statements.append({indexName,
                           QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ") + quoted(indexName) + QStringLiteral(" ON ")
                               + name(t.name) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')'),
                           t.beforeUnique});
    }
    return statements;
}

QStringList columnNames(const QString &tableName)
{
    QStringList names;
    for (const Column &c : table(tableName).columns)
        names << c.name;
    return names;
}

int columnWidth(const QString &tableName, int position)
{
    const Column &c = table(tableName).columns.at(position);
    return (c.type == T::Text || c.type == T::Memo) ? c.width : 0;
}

int position(const QString &tableName, const QString &columnName)
{
    const QList<Column> &all = table(tableName).columns;
    for (int i = 0; i < all.size(); ++i)
        if (all[i].name.compare(columnName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ColumnRef column(const QString &tableName, const QString &columnName)
{
    const int at = position(tableName, columnName);
    if (at < 0)
        qFatal("unknown column %s.%s", qPrintable(tableName), qPrintable(columnName));
    return {table(tableName).columns.at(at).name, at};
}

QList<ColumnRef> columns(const QString &tableName, const QStringList &columnNames)
{
    QList<ColumnRef> refs;
    for (const QString &name : columnNames)
        refs.append(column(tableName, name));
    return refs;
}

} // namespace Schema
