// The `snpx` executable as a user runs it: help, one-line errors with exit
// status 2 before anything is sent, JSON output, a real line, the plan.
#include "toolrun.h"

#include "snpxdriver.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>


TEST(Tool, HelpDescribesCommands)
{
    // A run is first required to have finished; the exit code and output of one that did not would
    // say nothing about the help.
    const ToolRun top = runTool({QStringLiteral("--help")});
    ASSERT_TRUE(top.finished);
    EXPECT_EQ(top.exitCode, 0);
    EXPECT_TRUE(top.out.contains("poll") && top.out.contains("plan") && top.out.contains("sim"));
    for (const char *command : {"poll", "plan"}) {
        const ToolRun run = runTool({QLatin1String(command), QStringLiteral("--help")});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_TRUE(run.out.startsWith("Usage: snpx " + QByteArray(command))) << run.out.constData();
        EXPECT_TRUE(run.out.contains("--read")) << command;
    }
    // Only the status is checked for sim here; its usage line differs from the plain form and has
    // a test of its own below.
    EXPECT_EQ(runTool(toolArgs({"sim", "--help"})).exitCode, 0);
}

TEST(Tool, EveryCommandTakesVersionAndHelpCommandIsItsHelp)
{
    // This output is the reference: each command's own --version must print exactly the same
    // bytes, so a command cannot report a version of its own.
    const ToolRun version = runTool({QStringLiteral("--version")});
    ASSERT_EQ(version.exitCode, 0);
    ASSERT_TRUE(version.out.startsWith("snpx ")) << version.out.constData();
    for (const char *command : {"poll", "plan", "sim", "tap", "sniff", "decode", "report"}) {
        const ToolRun run = runTool({QLatin1String(command), QStringLiteral("--version")});
        EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err.constData();
        EXPECT_EQ(run.out, version.out) << command;
        const ToolRun help = runTool({QStringLiteral("help"), QLatin1String(command)});
        EXPECT_EQ(help.exitCode, 0) << command;
        // Compared byte for byte with the command's --help, so the two ways to ask cannot drift
        // apart.
        EXPECT_EQ(help.out, runTool({QLatin1String(command), QStringLiteral("--help")}).out) << command;
        EXPECT_TRUE(help.out.startsWith("Usage: snpx " + QByteArray(command))) << help.out.constData();
    }
    // The usage line names the files a command takes.
    for (const auto &[command, usage] : {std::pair{"decode", "Usage: snpx decode [options] FILE\n"},
                                         std::pair{"report", "Usage: snpx report [options] INPUT\n"},
                                         std::pair{"poll", "Usage: snpx poll [options]\n"}}) {
        // The expected text ends in a newline, so it fixes the whole first line: an extra argument
        // after FILE, or one after poll's [options], fails the test.
        const ToolRun help = runTool({QStringLiteral("help"), QLatin1String(command)});
        EXPECT_TRUE(help.out.startsWith(usage)) << help.out.constData();
    }
    // Asking for help on a command that does not exist is a usage error with status 2, not a
    // fallback to the general help with status 0.
    const ToolRun unknown = runTool({QStringLiteral("help"), QStringLiteral("bogus")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("unknown command 'bogus'")) << unknown.err.constData();
}

TEST(Tool, UsageLineLeadsWithARequiredChoiceAndCommandsAreNamedOnce)
{
    // What the parser cannot say comes before what it does.
    const ToolRun sim = runTool({QStringLiteral("sim"), QStringLiteral("--help")});
    // ASSERT ends the test here, so a run that hung is reported once and not again as a wrong
    // usage line.
    ASSERT_TRUE(sim.finished);
    EXPECT_TRUE(sim.out.startsWith("Usage: snpx sim (--pty | --port DEVICE | --tcp [ADDR:]PORT | --config FILE) [options]\n"))
        << sim.out.constData();
    // An unknown command is answered with the commands the help lists.
    const ToolRun top = runTool({QStringLiteral("--help")});
    const ToolRun unknown = runTool({QStringLiteral("bogus")});
    EXPECT_EQ(unknown.exitCode, 2);
    for (const char *command : {"poll", "plan", "sim", "tap", "sniff", "decode", "report"}) {
        // The pattern is a line break, two spaces, the name and a space. It matches only an entry
        // of the command list, so "plan" inside a sentence of the help does not count. The error
        // text has no such layout, and there the bare name is enough.
        EXPECT_TRUE(top.out.contains(QByteArray("\n  ") + command + ' ')) << command << ": " << top.out.constData();
        EXPECT_TRUE(unknown.err.contains(command)) << command << ": " << unknown.err.constData();
    }
}

TEST(Tool, BadInputGivesOneLineAndStatusTwo)
{
    // The macro must expand to a string literal, since QStringLiteral builds its data at compile
    // time.
    const QString partial = QStringLiteral(SNPX_PARTIAL_DRIVER_PATH);
    // Each case breaks one stage of the input: the area name, the address, the value, an option or
    // a file. For example, 70000 is above 65535, the most a 16-bit register holds; %Q3 is a single
    // bit, so 2 does not fit; and %R32768:2 would reach to register 32769. The two cases with the
    // partial library are spelled out as QStringList because that path is already a QString.
    const QList<QStringList> cases = {
        toolArgs({"poll", "--read", "%X1:2"}),
        toolArgs({"poll", "--read", "%R0"}),
        toolArgs({"poll", "--read", "%R32768:2"}),
        toolArgs({"poll", "--write", "%R5=70000"}),
        toolArgs({"poll", "--write", "%Q3=2"}),
        toolArgs({"poll", "--block-size", "0"}),
        toolArgs({"poll", "--timeout", "soon"}),
        toolArgs({"poll", "--parity", "mark"}),
        toolArgs({"poll", "--faults", "drip=1"}),
        toolArgs({"poll", "--bogus"}),
        toolArgs({"poll", "--port", "/nonexistent/ttyS99"}),
        toolArgs({"poll", "--port", "/nonexistent/ttyS99", "--seed", "3"}),
        toolArgs({"poll", "--library", "/nonexistent/libsnpxdriver.so"}),
        QStringList{QStringLiteral("poll"), QStringLiteral("--library"), partial},
        QStringList{QStringLiteral("plan"), QStringLiteral("--read"), QStringLiteral("%R1"), QStringLiteral("--library"), partial},
        toolArgs({"plan"}),
        toolArgs({"plan", "--csv", "/nonexistent/vars.csv"}),
        toolArgs({"frobnicate"}),
    };
    for (const QStringList &arguments : cases) {
        const QString shown = arguments.join(QLatin1Char(' '));
        const ToolRun run = runTool(arguments);
        // A run that hangs ends the whole test, while the EXPECT checks below let the remaining
        // cases run and report as well.
        ASSERT_TRUE(run.finished) << shown.toStdString();
        EXPECT_EQ(run.exitCode, 2) << shown.toStdString();
        // Exactly one line: both a silent failure and an error followed by the full usage text
        // fail here. Standard output must stay empty, so a script reading it never takes an error
        // for data.
        EXPECT_EQ(lines(run.err).size(), 1) << shown.toStdString() << ": " << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << shown.toStdString();
    }
}

TEST(Tool, BadInputSendsNothingOnTheLine)
{
    // The port is a live simulated PLC, so unlike the cases with a missing device, these could
    // really send. Only the bad write target or the library stands between the tool and the line,
    // and both must be refused before the first request.
    PtyPlc line;
    const QList<QStringList> cases = {
        QStringList{QStringLiteral("poll"), QStringLiteral("--port"), line.slave, QStringLiteral("--write"), QStringLiteral("%X1=1")},
        QStringList{QStringLiteral("poll"), QStringLiteral("--port"), line.slave, QStringLiteral("--library"),
                    QStringLiteral(SNPX_PARTIAL_DRIVER_PATH)},
    };
    for (const QStringList &arguments : cases) {
        const ToolRun run = runTool(arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << run.err.constData();
    }
    // Stopped before the counters are read, so nothing still being served can raise them after the
    // check.
    line.server.stop();
    // Both counters must be zero: a request the PLC could not accept would still mean that bytes
    // had gone out.
    EXPECT_EQ(line.plc.stats().requests, 0u);
    EXPECT_EQ(line.plc.stats().badRequests, 0u);
}

TEST(Tool, SimulatedPollPrintsOneJsonObjectPerCycle)
{
    const ToolRun run = runTool(toolArgs({"poll", "--simulate", "--cycles", "3", "--json", "--read", "%R1:4", "--read", "%M1:8"}));
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> objects = lines(run.out);
    // One to three objects are accepted for three cycles, so the count alone does not decide. The
    // cycle numbers must rise strictly from above 0 and end at 3: 1, 2, 3 passes and so does 1, 3,
    // but 1, 2 fails at the last check and 2, 2 fails inside the loop.
    ASSERT_GE(objects.size(), 1);
    ASSERT_LE(objects.size(), 3);
    double lastCycle = 0;
    for (const QByteArray &line : objects) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.constData();
        ASSERT_TRUE(doc.isObject());
        const QJsonObject o = doc.object();
        EXPECT_GT(o.value(QStringLiteral("cycle")).toDouble(), lastCycle);
        lastCycle = o.value(QStringLiteral("cycle")).toDouble();
        const QJsonArray reads = o.value(QStringLiteral("reads")).toArray();
        // Fatal, because the lines below index both entries. The reads keep the order of the
        // command line, and a bit variable gives one value per bit, so %M1:8 yields eight values
        // and not one byte.
        ASSERT_EQ(reads.size(), 2);
        EXPECT_EQ(reads.at(0).toObject().value(QStringLiteral("var")).toString(), QStringLiteral("%R1:4"));
        EXPECT_EQ(reads.at(0).toObject().value(QStringLiteral("values")).toArray().size(), 4);
        EXPECT_EQ(reads.at(1).toObject().value(QStringLiteral("values")).toArray().size(), 8);
    }
    EXPECT_EQ(lastCycle, 3);
    EXPECT_TRUE(run.err.contains("read cycles      3")) << run.err.constData();
}

TEST(Tool, PollsAndWritesARealLine)
{
    PtyPlc line;
    // Memory offsets count from 0 while variable addresses count from 1: word 0 is %R1, word 3 is
    // %R4, and bit 2 is %I3.
    line.plc.memory().setWord(MemR, 0, 0xFFFF);
    line.plc.memory().setWord(MemR, 3, 4321);
    line.plc.memory().setBit(MemI, 2, true);
    const ToolRun run = runTool({QStringLiteral("poll"), QStringLiteral("--port"), line.slave, QStringLiteral("--unpaced"), QStringLiteral("--json"),
                                 QStringLiteral("--cycles"), QStringLiteral("2"), QStringLiteral("--parity"),
                                 QStringLiteral("none"), QStringLiteral("--baud"), QStringLiteral("9600"),
                                 QStringLiteral("--read"), QStringLiteral("%R1:4"), QStringLiteral("--read"),
                                 QStringLiteral("%I1:4"), QStringLiteral("--write"), QStringLiteral("%R2=0x1B17")});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> objects = lines(run.out);
    ASSERT_FALSE(objects.isEmpty());
    // The last object is the one judged, so the test does not depend on whether the write reached
    // the PLC before the first cycle's read.
    const QJsonArray reads = QJsonDocument::fromJson(objects.constLast()).object().value(QStringLiteral("reads")).toArray();
    ASSERT_EQ(reads.size(), 2);
    // %R1 must come back as 65535, not as -1, which shows words are printed unsigned. %R2 is the
    // 0x1B17 (6935) written by this very run, %R3 was left at 0, and %R4 is the 4321 set above.
    EXPECT_EQ(reads.at(0).toObject().value(QStringLiteral("values")).toArray(), (QJsonArray{0xFFFF, 0x1B17, 0, 4321}));
    EXPECT_EQ(reads.at(1).toObject().value(QStringLiteral("values")).toArray(), (QJsonArray{0, 0, 1, 0}));
    // Looks into the PLC's own memory, so a tool that merely showed its own written value back
    // would not pass. Offset 1 is %R2.
    EXPECT_EQ(line.plc.memory().word(MemR, 1), 0x1B17);
}

TEST(Tool, PlanShowsBlocksVariablesAndCycleBytes)
{
    // The two %R variables end up in one block although they do not touch: 1..10 and 20..24 become
    // 1..24, and the 9 unused words between them are read along, 10 + 9 + 5 = 24. The byte counts
    // used below follow from that: 24 words are 48 bytes and 16 bits are 2 bytes, and each reply
    // carries 15 bytes more, giving 63 and 17.
    const ToolRun run = runTool(toolArgs({"plan", "--read", "%R1:10", "--read", "%R20:5", "--read", "%M1:16"}));
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QString text = QString::fromUtf8(run.out);
    EXPECT_TRUE(text.contains(QLatin1String("2 block(s)"))) << run.out.constData();
    // Exactly one line may show %R1:10, and the same line must show %R20:5; that is what proves
    // the two share a block.
    QStringList rLines = text.split(QLatin1Char('\n')).filter(QLatin1String("%R1:10"));
    ASSERT_EQ(rLines.size(), 1) << run.out.constData();
    EXPECT_TRUE(rLines.at(0).contains(QLatin1String("1..24")));
    EXPECT_TRUE(rLines.at(0).contains(QLatin1String("24 words")));
    EXPECT_TRUE(rLines.at(0).contains(QLatin1String("%R20:5")));
    // %M: 24 + 17 bytes, %R: 24 + 63 bytes.
    EXPECT_TRUE(text.contains(QLatin1String("one poll cycle: 128 bytes"))) << run.out.constData();

    // The directory and the file in it are removed when this object goes out of scope, so it must
    // outlive the second run.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString csv = dir.filePath(QStringLiteral("vars.csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The same three variables as on the command line above, in the same order, behind a comment
    // line the reader has to skip.
    file.write("# area,address,count\n%R,1,10\n%R,20,5\n%M,1,16\n");
    // Closing flushes the buffered text to disk; without it the tool, a separate process, could
    // find the file empty.
    file.close();
    const ToolRun fromCsv = runTool({QStringLiteral("plan"), QStringLiteral("--csv"), csv});
    ASSERT_EQ(fromCsv.exitCode, 0) << fromCsv.err.constData();
    // Equal byte for byte, so the plan depends on the variables alone and not on how they were
    // given.
    EXPECT_EQ(fromCsv.out, run.out);
}
