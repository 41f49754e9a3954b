// snpx: the reference host of the driver library.
#include "decodecommand.h"
#include "plancommand.h"
#include "pollcommand.h"
#include "tapcommand.h"

#include "commandinput.h"
#include "simcommand.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <cstdio>

namespace {

const char usage[] =
    "Usage: snpx <command> [options]\n"
    "\n"
    "Commands:\n"
    "  poll   poll variables through the driver (built-in simulated PLC unless --port)\n"
    "  plan   show the read plan the driver builds for a set of variables\n"
    "  sim    serve a simulated PLC on a line\n"
    "  tap    pass a line through between panel and PLC, showing every frame\n"
    "  sniff  listen to a line and show every frame\n"
    "  decode decode a captured line: poll trace, hex text or raw bytes\n"
    "\n"
    "'snpx <command> --help' (or 'snpx help <command>') describes the options of a command;\n"
    "--version shows the version.\n";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("snpx"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SNPX_VERSION));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    // "help COMMAND" is "COMMAND --help".
    if (arguments.size() == 2 && arguments.constFirst() == QLatin1String("help"))
        arguments = QStringList{arguments.at(1), QStringLiteral("--help")};
    const QString name = arguments.constFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (name == QLatin1String("--version"))
        return printVersion();
    if (name == QLatin1String("poll"))
        return runPollCommand(arguments);
    if (name == QLatin1String("plan"))
        return runPlanCommand(arguments);
    if (name == QLatin1String("sim"))
        return runSimCommand(arguments);
    if (name == QLatin1String("tap"))
        return runTapCommand(arguments);
    if (name == QLatin1String("sniff"))
        return runSniffCommand(arguments);
    if (name == QLatin1String("decode"))
        return runDecodeCommand(arguments);
    std::fprintf(stderr, "snpx: unknown command '%s' (poll, plan, sim, tap, sniff, decode; see snpx --help)\n", name.toLocal8Bit().constData());
    return 2;
}
