#include "reports/dataenvironment.h"

DataEnvironment1::DataEnvironment1()
    : m_commands{
          {QStringLiteral("ydb"), QStringLiteral("select * from ydb order by ydID"), false},
          {QStringLiteral("flb"), QStringLiteral("select * from flb order by fldate, flID"), false},
          {QStringLiteral("nyb"), QStringLiteral("select * from nyb order by nydate, nyID"), false},
          {QStringLiteral("sfb"), QStringLiteral("select * from sfb order by sfdate, sfID"), false},
          {QStringLiteral("syb"), QStringLiteral("select * from syb order by sydate, syID"), false},
          {QStringLiteral("qtb"), QStringLiteral("select * from qtb order by qtstartdate, qtID"), false},
          {QStringLiteral("csb"), QStringLiteral("select * from csb order by csdate, csID"), false},
          {QStringLiteral("ygb"), QStringLiteral("select * from ygb order by ygdate, yggrName, ygID"), false},
          {QStringLiteral("mztjb"), QStringLiteral("select * from ydb order by ydmz desc nulls last, ydID"), false},
          {QStringLiteral("zjsltjb"), QStringLiteral("select * from ydb order by ydsl desc nulls last, ydID"), false},
          {QStringLiteral("CmdFLBDate"), QStringLiteral("SELECT * FROM flb"), true},
          {QStringLiteral("CmdNYTJB"), QStringLiteral("select * from nyb"), true},
          {QStringLiteral("CmdQTTJB"), QStringLiteral("Select * from qtb"), true},
          {QStringLiteral("CmdSRTJB"), QStringLiteral("select * from srb order by srdate, srID"), true},
      }
{
}

DataEnvironment1 &DataEnvironment1::instance()
{
    static DataEnvironment1 environment;
    return environment;
}

const DataEnvironment1::Command *DataEnvironment1::command(const QString &name) const
{
    for (const Command &c : m_commands)
        if (c.name == name)
            return &c;
    return nullptr;
}

bool DataEnvironment1::open(const QString &name)
{
    const Command *c = command(name);
    return c && openWith(name, c->text).has_value();
}

std::optional<int> DataEnvironment1::openWith(const QString &name, const QString &sql, const QVariantList &values)
{
    if (!command(name))
        return std::nullopt;
    close(name);
    std::optional<RecordSet> rows = Module1::ExecuteSQL(sql, values);
    if (!rows)
        return std::nullopt;
    const int count = rows->RecordCount();
    m_open.insert(name, std::move(*rows));
    return count;
}

QString DataEnvironment1::commandName(const QString &name) const
{
    if (command(name))
        return name;
    for (const Command &c : m_commands)
        if (c.recordSetName() == name)
            return c.name;
    return {};
}

const RecordSet *DataEnvironment1::recordSet(const QString &name) const
{
    auto it = m_open.constFind(commandName(name));
    return it == m_open.constEnd() ? nullptr : &it.value();
}

void DataEnvironment1::close(const QString &name)
{
    m_open.remove(commandName(name));
}

void DataEnvironment1::closeAll()
{
    m_open.clear();
}
