/*
 * Collects variables from --read and a CSV file, has the driver build its read plan for them, and
 * prints that plan. Both sources end up in one list, each CSV row being rewritten in the --read
 * notation so that parseAreaRange() checks both. Problems with options or the file end the command
 * before the driver library is loaded.
 */
#include "plancommand.h"

#include "commandline.h"
#include "driverlibrary.h"
#include "readplan.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QFile>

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
    parser->addOption({QStringLiteral("csv"), QStringLiteral("File of variables, one 'area,address,count' a line."),
                       QStringLiteral("file")});
    addLinkOptions(parser);
    addLineOptions(parser);
}

} // namespace

// Rows are appended to what `reads` already holds, and those before a faulty row remain there when
// it returns false.
bool parseVariableCsv(const QString &text, const QString &fileName, QVector<AreaRange> *reads, QString *error)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Blank and comment lines are counted as well, so the number in an error, n + 1, matches the
    // line in the file.
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        QString problem;
        AreaRange range;
        if (fields.size() != 3) {
            problem = QStringLiteral("want 'area,address,count', got '%1'").arg(line);
        } else {
            // The fields "%R", " 1" and " 10" become "%R1:10".
            const QString written = QStringLiteral("%1%2:%3")
                                     .arg(fields.at(0).trimmed(), fields.at(1).trimmed(), fields.at(2).trimmed());
            // Success is judged by `problem` staying empty, which covers the wrong field count as
            // well.
            parseAreaRange(written, &range, &problem);
        }
        if (!problem.isEmpty()) {
            *error = QStringLiteral("%1:%2: %3").arg(fileName).arg(n + 1).arg(problem);
            return false;
        }
        reads->append(range);
    }
    return true;
}

namespace {

int plan(const QCommandLineParser &parser)
{
    QString error;
    SessionOptions options;
    QVector<AreaRange> reads;
    if (!readLinkOptions(parser, &options, &error) || !readReadOptions(parser, &reads, &error))
        return reportBadInput(command, error);
    if (parser.isSet(QStringLiteral("csv"))) {
        const QString name = parser.value(QStringLiteral("csv"));
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return reportBadInput(command, QStringLiteral("cannot read '%1': %2").arg(name, file.errorString()));
        if (!parseVariableCsv(QString::fromUtf8(file.readAll()), name, &reads, &error))
            return reportBadInput(command, error);
    }
    // Checked after both sources are read, since either one alone is enough.
    if (reads.isEmpty())
        return reportBadInput(command, QStringLiteral("no variables: give --read or --csv"));

    DriverLibrary library;
    if (!library.load(libraryPath(parser), &error))
        return reportBadInput(command, error);
    QVector<PlanBlock> blocks;
    // A plan that cannot be built gives status 1 and its own message, apart from the bad-input
    // reports above.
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
