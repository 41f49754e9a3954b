/*
 * Shows how the driver would split a set of variables into read blocks, and prints the result.
 * runPlanCommand() hands addOptions() and plan() to the shared command runner. plan() gathers and
 * checks all the input first, then loads the driver and asks it for the plan, since it is the
 * driver that decides the blocks.
 */
#include "plancommand.h"

#include "commandline.h"
#include "driverlibrary.h"
#include "readplan.h"

#include <QtCore/QCommandLineParser>

#include <cstdio>

namespace {

const QString command = QStringLiteral("plan");

void addOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QStringLiteral(
        "Shows the read plan the driver builds for a set of variables: its blocks, the variables\n"
        "each one serves, and the bytes and line time of one poll cycle. Nothing is sent."));
    parser->addHelpOption();
    addReadOptions(parser);
    parser->addOption({QStringLiteral("csv"),
                       QStringLiteral("File of variables, one 'area,address,count' a line (a header line allowed)."),
                       QStringLiteral("file")});
    addLinkOptions(parser);
    addLineOptions(parser);
    addVersionOption(parser);
}

} // namespace

namespace {

int plan(const QCommandLineParser &parser)
{
    QString error;
    SessionOptions options;
    QVector<AreaRange> reads;
    if (!readLinkOptions(parser, &options, &error) || !readReadOptions(parser, &reads, &error))
        return reportBadInput(command, error);
    if (parser.isSet(QStringLiteral("csv")) && !readVariableCsv(parser.value(QStringLiteral("csv")), &reads, &error))
        return reportBadInput(command, error);
    // Checked only after both sources have had their turn: --read and --csv fill the same list,
    // and either one alone is enough.
    if (reads.isEmpty())
        return reportBadInput(command, QStringLiteral("no variables: give --read or --csv"));

    DriverLibrary library;
    if (!library.load(libraryPath(parser), &error))
        return reportBadInput(command, error);
    QVector<PlanBlock> blocks;
    // The input was accepted by now, so a driver that gives no plan ends with status 1 and its own
    // message instead of going through reportBadInput().
    if (!discoverReadPlan(library.api(), options, reads, &blocks, &error)) {
        std::fprintf(stderr, "snpx plan: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    for (const QString &line : formatReadPlan(blocks, reads, options))
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    return 0;
}

} // namespace

int runPlanCommand(const QStringList &arguments) { return runCommand(arguments, command, addOptions, plan); }
