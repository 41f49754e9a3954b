// The commands of `snpx`, each named once: the tool's help lists them from
// here, the dispatch runs them from here, and an unknown name is answered
// with their names from here.
#ifndef SNPXCLI_TOOLCOMMANDS_H
#define SNPXCLI_TOOLCOMMANDS_H

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

struct ToolCommand {
    QString name;
    QString summary;                               // one line of the tool's help
    int (*run)(const QStringList &arguments);      // arguments[0] is the name; the exit status
};

const QVector<ToolCommand> &toolCommands();

// The tool's own help: its usage line and every command with its summary.
QString toolUsage();

// Runs `snpx ARGUMENTS` (without the executable): a command, "help COMMAND",
// --help or --version. Returns the exit status: 2 for a missing or unknown command.
int runTool(QStringList arguments);

#endif
