#pragma once

#include "data/gateway.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

// The commands that feed the reports, and their record sets by name. A command's record set is named
// "rs" followed by the command's name (rsflb, rsCmdFLBDate). Every query runs through the gateway.
//
// The catalogue's reports read their command afresh each time they are shown. The four statistics
// commands (CmdFLBDate, CmdNYTJB, CmdQTTJB, CmdSRTJB) are opened by the statistics forms on a query of
// their own, with its values bound:
//
//     auto &environment = DataEnvironment1::instance();
//     const std::optional<int> rows = environment.openWith(QStringLiteral("CmdFLBDate"), sql, {text});
//     if (rows && *rows > 0)
//         Reports::showReport(QStringLiteral("DataReportFLDate"), this); // closes rsCmdFLBDate when closed
//     else
//         environment.close(QStringLiteral("CmdFLBDate"));
class DataEnvironment1 {
public:
    struct Command {
        QString name;       // "flb", "CmdFLBDate"
        QString text;       // the command's own query
        bool forStatistics; // opened by a statistics form on its own query; closed when its report closes
        QString recordSetName() const { return QStringLiteral("rs") + name; }
    };

    // The one data environment of the process, made at its first use.
    static DataEnvironment1 &instance();

    const QList<Command> &commands() const { return m_commands; }
    const Command *command(const QString &name) const;

    // Opens the command's record set on its own query, reading it afresh when it was open. False when the
    // query failed; the gateway has told the user.
    bool open(const QString &command);
    // Opens the command's record set on the caller's query with its values bound. Returns the row count,
    // or nothing when the query failed (the gateway has told the user) or the command is unknown.
    std::optional<int> openWith(const QString &command, const QString &sql, const QVariantList &values = {});

    bool isOpen(const QString &command) const { return m_open.contains(command); }
    // The rows of an open record set, by command name or record set name ("flb" or "rsflb"); nullptr
    // when it is not open.
    const RecordSet *recordSet(const QString &name) const;
    void close(const QString &command);
    void closeAll();

private:
    DataEnvironment1();
    QString commandName(const QString &name) const;

    QList<Command> m_commands;
    QHash<QString, RecordSet> m_open;
};
