// Input at its edges: each bad value gets one line and status 2, a CSV file is
// quoted as written and refused when it is no list of variables, and the help
// texts and the guide list the same options for each command.
#include "toolrun.h"
#include "variablecsv.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates `name` inside `dir` and returns its full path. A failed open is recorded with EXPECT,
// since ASSERT needs a void function, and the path is returned all the same. The local QFile
// closes on return, so the content is on disk before a tool is started on it.
QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &content)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

TEST(InputEdges, BadInputGetsOneLineAndStatusTwo)
{
    // Must outlive every run below, as its destructor deletes the CSV files.
    QTemporaryDir dir;
    const QString badLine = writeFile(dir, "bad.csv", "area,address,count\n%R,1,4\nR,1,10\n");
    const QString big = dir.filePath(QStringLiteral("big.csv"));
    {
        // The inner scope closes the file before the tool opens it.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(maxCsvBytes + 1));   // sparse: refused by its size alone
    }
    // Nothing but newlines, one more than maxCsvLines, so blank lines must count towards the limit
    // too.
    const QString manyLines = writeFile(dir, "lines.csv", QByteArray(maxCsvLines + 1, '\n'));
    // `says` is only a part of the expected message, which leaves room for a path or prefix around
    // it.
    struct Case { QStringList args; const char *says; };
    // Some values sit just past an edge: station 256 follows the last valid 255, `%R5=1,2` fills
    // %R5 and %R6 and so collides with `%R6=3`, and `%R1:3` gives three words where each float
    // takes two.
    const Case cases[] = {
        {toolArgs({"poll", "--write", "%R5=0x-1"}), "bad value '0x-1'"},
        {toolArgs({"poll", "--write", "%R5=0x 1"}), "bad value"},
        {QStringList{QStringLiteral("poll"), QStringLiteral("--csv"), badLine}, "bad.csv:3: 'R,1,10': expected an area"},
        {QStringList{QStringLiteral("plan"), QStringLiteral("--csv"), badLine}, "bad.csv:3: 'R,1,10'"},
        {QStringList{QStringLiteral("plan"), QStringLiteral("--csv"), big}, "too big for a list of variables"},
        {QStringList{QStringLiteral("poll"), QStringLiteral("--csv"), manyLines}, "too big for a list of variables"},
        {toolArgs({"poll", "--library", "lib/nolib.so"}), "'lib/nolib.so': no such file"},
        {toolArgs({"poll", "--once", "--cycles", "2"}), "--once and --cycles exclude each other"},
        {toolArgs({"poll", "--write", "%R5=1,2", "--write", "%R6=3"}), "overlaps"},
        {toolArgs({"poll", "--read", "%R1:3", "--display", "float"}), "odd count of words"},
        {toolArgs({"poll", "--display", "octal"}), "--display must be"},
        {toolArgs({"poll", "--word-order", "middle"}), "--word-order must be"},
        {toolArgs({"poll", "--log-format", "xml", "--log", "x"}), "--log-format must be"},
        {toolArgs({"poll", "--station", "256"}), "--station must be a number from 0 to 255"},
        {toolArgs({"plan", "--read", "%R1", "--timeout", "5"}), "Unknown option 'timeout'"},
        {toolArgs({"sim", "--pty", "--seconds", "0"}), "--seconds must be"},
    };
    for (const Case &c : cases) {
        const std::string shown = c.args.join(QLatin1Char(' ')).toStdString();
        const ToolRun run = runTool(c.args);
        // Checked first because the exit code of an unfinished run means nothing. A failure here
        // ends the whole test, while the EXPECTs below let the other cases run.
        ASSERT_TRUE(run.finished) << shown;
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_EQ(lines(run.err).size(), 1) << shown << ": " << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.says)) << shown << ": " << run.err.constData();
    }
}

TEST(InputEdges, HeaderLineAndBothNamesOfTheTimeLimit)
{
    QTemporaryDir dir;
    // Mixed case, spaces after the commas and CRLF endings must all still pass as a header and two
    // variables.
    const QString csv = writeFile(dir, "vars.csv", "Area, Address, Count\r\n%R,1,10\r\n%M,1,16\r\n");
    const ToolRun plan = runTool(QStringList{QStringLiteral("plan"), QStringLiteral("--csv"), csv});
    EXPECT_EQ(plan.exitCode, 0) << plan.err.constData();
    // One block for each of the two areas, %R and %M.
    EXPECT_TRUE(plan.out.contains("2 block(s)")) << plan.out.constData();
    const ToolRun poll = runTool(QStringList{QStringLiteral("poll"), QStringLiteral("--csv"), csv,
                                             QStringLiteral("--once"), QStringLiteral("--json")});
    EXPECT_EQ(poll.exitCode, 0) << poll.err.constData();
    EXPECT_TRUE(poll.out.contains("\"var\":\"%M1:16\"")) << poll.out.constData();
    // Either name must end the simulator by itself after 0.1 seconds.
    for (const char *name : {"--seconds", "--duration"}) {
        const ToolRun sim = runTool(toolArgs({"sim", "--pty", name, "0.1"}));
        EXPECT_EQ(sim.exitCode, 0) << name << ": " << sim.err.constData();
    }
}

TEST(InputEdges, EveryCommandHasAVersion)
{
    QByteArray first;
    for (const QStringList &args : {toolArgs({"--version"}), toolArgs({"poll", "--version"}),
                                    toolArgs({"plan", "--version"}), toolArgs({"sim", "--version"})}) {
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.exitCode, 0) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(QString::fromLatin1(run.out).contains(QRegularExpression(QStringLiteral("^snpx \\d+\\.\\d+\\.\\d+\n$"))))
            << run.out.constData();
        // The first run's output becomes the reference, so the three subcommands must print
        // exactly what plain `--version` does.
        if (first.isEmpty())
            first = run.out;
        EXPECT_EQ(run.out, first);
    }
    QProcess script;
    script.start(QStringLiteral(SNPX_SOURCE_DIR "/scripts/test"), {QStringLiteral("--help")});
    // Exit code and output are read only after this wait, which also fails if the script could not
    // be started.
    ASSERT_TRUE(script.waitForFinished(e2eWaitMs));
    EXPECT_EQ(script.exitCode(), 0);
    EXPECT_TRUE(script.readAllStandardOutput().contains("scripts/test"));
}

// QSet has no fixed order, so sorting keeps failure messages stable. An empty set gives an empty
// string, which the guide test compares against.
std::string listed(const QSet<QString> &names)
{
    QStringList sorted = names.values();
    sorted.sort();
    return sorted.join(QLatin1Char(' ')).toStdString();
}

// Collects each long option once, without its value: `--log-format=csv` yields `--log-format`, not
// `--log`. A letter must follow the two dashes, so a row of dashes in a table yields nothing.
QSet<QString> optionsIn(const QString &text)
{
    QSet<QString> names;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("--[a-z][a-z0-9-]*")).globalMatch(text);
    while (it.hasNext())
        names.insert(it.next().captured());
    return names;
}

// The guide's section of a command names every option its --help lists, and no other.
TEST(InputEdges, GuideMatchesHelpOptionForOption)
{
    QFile guide(QStringLiteral(SNPX_SOURCE_DIR "/docs/host.md"));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(guide.readAll());
    for (const char *command : {"poll", "plan"}) {
        const QString heading = QStringLiteral("## `snpx %1`").arg(QLatin1String(command));
        const int start = text.indexOf(heading);
        ASSERT_GE(start, 0) << command;
        // The space after `##` keeps `###` subsections inside the section. For the last section
        // the result is -1, and mid() then takes the rest of the text.
        const int end = text.indexOf(QStringLiteral("\n## "), start + heading.size());
        QSet<QString> documented = optionsIn(text.mid(start, end < 0 ? -1 : end - start));
        const ToolRun help = runTool(toolArgs({command, "--help"}));
        QSet<QString> offered = optionsIn(QString::fromUtf8(help.out));
        // Removed from the help's side only: the guide need not mention it, and would fail the
        // next check if it did.
        offered.remove(QStringLiteral("--help-all"));
        EXPECT_EQ(listed(documented - offered), "") << command << ": in the guide, not in --help";
        EXPECT_EQ(listed(offered - documented), "") << command << ": in --help, not in the guide";
    }
}

} // namespace
