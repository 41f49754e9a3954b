#include "toolcommands.h"

#include "commandinput.h"
#include "decodecommand.h"
#include "gatewaycommand.h"
#include "plancommand.h"
#include "pollcommand.h"
#include "reportcommand.h"
#include "simcommand.h"
#include "tapcommand.h"

#include <algorithm>
#include <cstdio>

const QVector<ToolCommand> &toolCommands()
{
    static const QVector<ToolCommand> commands = {
        {QStringLiteral("poll"),
         QStringLiteral("poll variables through the driver (built-in simulated PLC unless --port)"), runPollCommand},
        {QStringLiteral("plan"), QStringLiteral("show the read plan the driver builds for a set of variables"),
         runPlanCommand},
        {QStringLiteral("sim"), QStringLiteral("serve a simulated PLC on a line"), runSimCommand},
        {QStringLiteral("tap"), QStringLiteral("pass a line through between panel and PLC, showing every frame"),
         runTapCommand},
        {QStringLiteral("sniff"), QStringLiteral("listen to a line and show every frame"), runSniffCommand},
        {QStringLiteral("decode"), QStringLiteral("decode a captured line: poll trace, hex text or raw bytes"),
         runDecodeCommand},
        {QStringLiteral("report"), QStringLiteral("write an HTML page of a capture or a poll log"), runReportCommand},
        {QStringLiteral("gateway"), QStringLiteral("publish a plant's links to an MQTT broker and take writes from it"),
         runGatewayCommand},
    };
    return commands;
}

QString toolUsage()
{
    int width = 0;
    for (const ToolCommand &c : toolCommands())
        width = std::max(width, c.name.size());
    QString text = QStringLiteral("Usage: snpx <command> [options]\n\nCommands:\n");
    for (const ToolCommand &c : toolCommands())
        text += QStringLiteral("  %1 %2\n").arg(c.name.leftJustified(width), c.summary);
    text += QStringLiteral("\n'snpx <command> --help' (or 'snpx help <command>') describes the options of a command;\n"
                           "--version shows the version.\n");
    return text;
}

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int runTool(QStringList arguments)
{
    if (arguments.isEmpty()) {
        print(stderr, toolUsage());
        return exitBadInput;
    }
    // "help COMMAND" is "COMMAND --help".
    if (arguments.size() == 2 && arguments.constFirst() == QLatin1String("help"))
        arguments = QStringList{arguments.at(1), QStringLiteral("--help")};
    const QString name = arguments.constFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        print(stdout, toolUsage());
        return 0;
    }
    if (name == QLatin1String("--version"))
        return printVersion();
    QStringList names;
    for (const ToolCommand &c : toolCommands()) {
        if (c.name == name)
            return c.run(arguments);
        names.append(c.name);
    }
    print(stderr, QStringLiteral("snpx: unknown command '%1' (%2; see snpx --help)\n").arg(name, names.join(QStringLiteral(", "))));
    return exitBadInput;
}
