// `snpx poll` as a commissioning engineer meets it: a dead line said in plain
// words, every write's end on stderr with an exit status to match, a trace that
// reads on a terminal, a prompt stop whatever the timeout, and the cycle log.
#include "toolrun.h"

#include "snpxdriver.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/ioctl.h>

namespace {

QStringList pollOn(const QString &port, std::initializer_list<const char *> more)
{
    // The test lines' simulators reply at once.
    return QStringList{QStringLiteral("poll"), QStringLiteral("--port"), port, QStringLiteral("--unpaced")} + toolArgs(more);
}

int countOf(const QByteArray &text, const QByteArray &what)
{
    int n = 0;
    for (int at = text.indexOf(what); at >= 0; at = text.indexOf(what, at + 1))
        ++n;
    return n;
}

TEST(DeadLine, SaysNothingCameAndFailsTheRun)
{
    DeadLine line;
    const ToolRun run = runTool(pollOn(line.slave, {"--timeout", "50", "--seconds", "2", "--write", "%R5=0x1234"}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_TRUE(run.err.contains("attaching: no reply x")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("check the port, --baud and --parity")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("write %R5=0x1234: not sent, the run reached its --seconds limit")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("snpx poll: no good reply came from the PLC")) << run.err.constData();
    EXPECT_TRUE(run.out.contains("(100.0%): no reply ")) << run.out.constData();
    EXPECT_TRUE(run.out.contains("read cycles      none")) << run.out.constData();
    EXPECT_FALSE(run.out.contains("rejected")) << "silence is not a refusal: " << run.out.constData();
}

// A run of a set length on a line that never answers ends by itself after its attempts, as
// command-line masters do; one that gets going despite refusals is not cut short.
TEST(DeadLine, OnceAndCyclesEndAfterTheirAttempts)
{
    DeadLine line;
    const struct { std::initializer_list<const char *> more; const char *says; const char *figures; } cases[] = {
        {{"--once"}, "no good reply in 5 attempts (attaches)", "attaches         0 accepted of 5 sent"},
        {{"--cycles", "3", "--attempts", "2"}, "no good reply in 2 attempts (attaches)", "attaches         0 accepted of 2 sent"},
        {{"--once", "--sum-framing", "--retries", "1", "--attempts", "2"}, "no good reply in 2 attempts (requests given up)",
         "give-ups         2"},
    };
    for (const auto &c : cases) {
        QStringList arguments = pollOn(line.slave, {"--timeout", "50"}) + toolArgs(c.more);
        const ToolRun run = runTool(arguments);
        ASSERT_TRUE(run.finished) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.exitCode, 1) << run.err.constData();
        EXPECT_TRUE(run.err.contains(QByteArray("snpx poll: ") + c.says)) << run.err.constData();
        EXPECT_TRUE(run.out.contains(c.figures)) << run.out.constData();
    }
    // Refused attaches that give way in the end: the run gets its cycles.
    const ToolRun refused = runTool(toolArgs({"poll", "--simulate", "--cycles", "3", "--attempts", "2", "--faults",
                                              "reject-attach=0.5", "--seed", "6"}));
    EXPECT_EQ(refused.exitCode, 0) << refused.err.constData();
    EXPECT_TRUE(refused.out.contains("attaches         1 accepted of 2 sent")) << refused.out.constData();
    EXPECT_TRUE(refused.out.contains("; attach rejected 1")) << refused.out.constData();
    EXPECT_TRUE(refused.out.contains("read cycles      3")) << refused.out.constData();
}

// Over the timeout of an exchange on the line: the first signal abandons it,
// prints the figures and the writes' ends; the run fails (nothing was ever answered).
TEST(PromptStop, SignalCutsALongReplyWaitShort)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        DeadLine line;
        bool sent = false;
        const ToolRun run = runTool(pollOn(line.slave, {"--timeout", "600000", "--late-reply-window", "100", "--write", "%Q3=1"}),
                                    [&sent, &line, signal](pid_t pid, const QByteArray &) {
                                        // Once the attach is on the line, the host waits for its reply.
                                        int waiting = 0;
                                        if (ioctl(line.master, FIONREAD, &waiting) != 0 || waiting < 24)
                                            return true;
                                        kill(pid, signal);
                                        sent = true;
                                        return false;
                                    });
        ASSERT_TRUE(sent);
        ASSERT_TRUE(run.finished) << "the stop waited for the reply timeout";
        EXPECT_EQ(run.exitCode, 1) << run.err.constData();
        EXPECT_TRUE(run.out.contains("abandoned        1")) << run.out.constData();
        EXPECT_TRUE(run.err.contains("write %Q3=1: not sent, the run was stopped")) << run.err.constData();
    }
}

// Ctrl-C on a terminal: the last table shown is the cycle the figures count,
// and the redraw starts from the first column whatever the echoed ^C did.
TEST(PromptStop, TheLastTableMatchesTheFigures)
{
    const ToolRun run = runOnTerminal(toolArgs({"poll", "--simulate", "--read", "%R1:4"}),
                                      [](pid_t pid, const QByteArray &out) {
                                          if (!out.contains("cycle 3 "))
                                              return true;
                                          kill(pid, SIGINT);
                                          return false;
                                      });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.constData();
    const QString out = QString::fromLatin1(run.out);
    QRegularExpressionMatchIterator tables = QRegularExpression(QStringLiteral("cycle (\\d+) ")).globalMatch(out);
    QString last;
    while (tables.hasNext())
        last = tables.next().captured(1);
    const QRegularExpressionMatch figures = QRegularExpression(QStringLiteral("read cycles +(\\d+)")).match(out);
    ASSERT_TRUE(figures.hasMatch()) << run.out.constData();
    EXPECT_EQ(last, figures.captured(1));
    EXPECT_FALSE(out.contains(QRegularExpression(QStringLiteral("[^\r]\x1b\\[\\d+A"))));
}

TEST(WriteOutcomes, EveryWriteEndsAndTheStatusFollows)
{
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words << QString::number(5000 + i);
    const QString block = QStringLiteral("%R1=") + words.join(QLatin1Char(','));
    {
        // One cycle of a 200-word write in seven requests: the run waits for the last of them.
        PtyPlc line;
        const ToolRun run = runTool(pollOn(line.slave, {"--cycles", "1", "--read", "%M1:8", "--write"}) << block);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_TRUE(run.err.contains(": delivered")) << run.err.constData();
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(line.plc.memory().word(MemR, i), 5000 + i) << "%R" << i + 1;
    }
    {
        // Without reads there are no read cycles; the run ends with the writes.
        PtyPlc line;
        const ToolRun run = runTool(pollOn(line.slave, {"--once", "--write", "%R9=7", "--write", "%Q2=1"}));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(countOf(run.err, ": delivered\n"), 2) << run.err.constData();
        EXPECT_TRUE(run.out.contains("read cycles      none")) << run.out.constData();
        EXPECT_FALSE(run.out.contains("cycle time")) << run.out.constData();
        EXPECT_EQ(line.plc.memory().word(MemR, 8), 7);
    }
}

// Dropped replies without retries: each write is delivered, given up or purged,
// the PLC's memory agrees, and the exit status is 0 only when all were delivered.
TEST(WriteOutcomes, DroppedRepliesGiveUpAndPurge)
{
    QSet<QByteArray> kinds;
    for (quint32 seed = 1; seed <= 6; ++seed) {
        SimOptions options;
        options.seed = seed;
        options.faults.drop = 0.5;
        PtyPlc line(options);
        // Half the replies lost: the run may need more tries to get going than --cycles allows by default.
        const ToolRun run = runTool(pollOn(line.slave, {"--retries", "0", "--timeout", "60", "--cycles", "1",
                                                        "--attempts", "1000",
                                                        "--read", "%R1", "--write", "%Q3=1", "--write",
                                                        "%R5=0x1234", "--write", "%R6=0x0042"}));
        ASSERT_TRUE(run.finished);
        line.server.stop();
        const struct { const char *write; bool landed; } writes[] = {
            {"write %Q3=1: ", line.plc.memory().bit(MemQ, 2)},
            {"write %R5=0x1234: ", line.plc.memory().word(MemR, 4) == 0x1234},
            {"write %R6=0x0042: ", line.plc.memory().word(MemR, 5) == 0x42},
        };
        bool allDelivered = true;
        for (const auto &w : writes) {
            const QList<QByteArray> found = lines(run.err);
            QByteArray end;
            for (const QByteArray &l : found) {
                if (l.startsWith(w.write))
                    end = l.mid(static_cast<int>(qstrlen(w.write)));
            }
            ASSERT_FALSE(end.isEmpty()) << w.write << " missing in " << run.err.constData();
            const bool delivered = end == "delivered";
            EXPECT_TRUE(delivered || end == "given up (result 41, no reply)" || end == "purged by a give-up, not sent")
                << end.constData();
            // A dropped acknowledgement leaves a write in memory that was not confirmed.
            if (delivered) {
                EXPECT_TRUE(w.landed) << w.write;
            }
            if (end.startsWith("purged")) {
                EXPECT_FALSE(w.landed) << w.write;
            }
            allDelivered = allDelivered && delivered;
            kinds.insert(end.left(5));
        }
        EXPECT_EQ(run.exitCode, allDelivered ? 0 : 1) << run.err.constData();
    }
    EXPECT_TRUE(kinds.contains("deliv") && kinds.contains("given") && kinds.contains("purge"))
        << "the seeds no longer show every kind of end";
}

TEST(Trace, ReadsOnATerminal)
{
    const QStringList poll = toolArgs({"poll", "--simulate", "--cycles", "3", "--read", "%R1:4", "--write",
                                       "%R10=1,2,3", "--write", "%M5=1"});
    const ToolRun traced = runOnTerminal(QStringList(poll) << QStringLiteral("--trace"));
    ASSERT_TRUE(traced.finished);
    EXPECT_EQ(traced.exitCode, 0) << traced.out.constData();
    // Nothing is redrawn over the trace: no cursor moves up, every cycle stays.
    EXPECT_FALSE(QString::fromLatin1(traced.out).contains(QRegularExpression(QStringLiteral("\x1b\\[\\d+A"))));
    for (const char *cycle : {"cycle 1 ", "cycle 2 ", "cycle 3 "})
        EXPECT_TRUE(traced.out.contains(cycle)) << cycle;
    for (const char *label : {"> attach ", "> write %R10:3 ", "> write %R10:3 (data) ", "> write %M5 = 1 ",
                              "> read %R1:4 ", "< reply read %R1:4, 4 words ", "[good, result 1]"})
        EXPECT_TRUE(traced.out.contains(label)) << label << " in " << traced.out.constData();

    // With the trace in a file the terminal keeps its table redrawn in place.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("trace.txt"));
    const ToolRun apart = runOnTerminal(QStringList(poll) << QStringLiteral("--trace-file") << file);
    ASSERT_TRUE(apart.finished);
    EXPECT_EQ(apart.exitCode, 0) << apart.out.constData();
    EXPECT_TRUE(QString::fromLatin1(apart.out).contains(QRegularExpression(QStringLiteral("\x1b\\[\\d+A"))));
    EXPECT_FALSE(apart.out.contains("> attach"));
    QFile trace(file);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_TRUE(trace.readAll().contains("> read %R1:4 "));
}

// --station is the station byte of every byte-sum request.
TEST(Trace, StationGoesIntoByteSumFrames)
{
    const ToolRun run = runTool(toolArgs({"poll", "--sum-framing", "--station", "7", "--trace", "--once", "--read", "%R1:4"}));
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QRegularExpressionMatch request =
        QRegularExpression(QStringLiteral("> sum read %R1:4 +((?:[0-9A-F]{2} )+)")).match(QString::fromLatin1(run.err));
    ASSERT_TRUE(request.hasMatch()) << run.err.constData();
    EXPECT_EQ(request.captured(1).split(QLatin1Char(' ')).value(4), QStringLiteral("07"));
}

TEST(CycleLog, CsvAndJsonLinesCarryTheWallClock)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("cycles.csv"));
    const QString json = dir.filePath(QStringLiteral("cycles.jsonl"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const ToolRun run = runTool(toolArgs({"poll", "--simulate", "--cycles", "2", "--read", "%R1:4", "--display",
                                          "int32", "--json", "--log"})
                                << csv);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const ToolRun jsonRun = runTool(toolArgs({"poll", "--simulate", "--cycles", "2", "--read", "%M1:3",
                                              "--log-format", "json", "--log"})
                                    << json);
    ASSERT_EQ(jsonRun.exitCode, 0) << jsonRun.err.constData();

    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = lines(file.readAll());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0), "time,cycle,%R1,%R3");   // word pairs: one column each
    const QList<QByteArray> fields = rows.at(2).split(',');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields.at(1), "2");
    EXPECT_EQ(fields.at(3), QByteArray::number(400 * 65536 + 300));   // %R3 = 300 low, %R4 = 400 high
    const QDateTime stamp = QDateTime::fromString(QString::fromLatin1(fields.at(0)), Qt::ISODateWithMs);
    EXPECT_TRUE(stamp.isValid() && stamp >= before) << fields.at(0).constData();

    for (const QByteArray &line : lines(run.out)) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        EXPECT_TRUE(QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).isValid())
            << line.constData();
    }
    QFile jsonFile(json);
    ASSERT_TRUE(jsonFile.open(QIODevice::ReadOnly));
    // The JSON log: the line's settings first, then the cycles among the exchanges, the figures last.
    const QList<QByteArray> objects = lines(jsonFile.readAll());
    ASSERT_GE(objects.size(), 4);
    const QJsonObject start = QJsonDocument::fromJson(objects.constFirst()).object();
    EXPECT_EQ(start.value(QStringLiteral("log")).toString(), QStringLiteral("snpx poll"));
    EXPECT_EQ(start.value(QStringLiteral("line")).toObject().value(QStringLiteral("baud")).toInt(), 19200);
    EXPECT_TRUE(QJsonDocument::fromJson(objects.constLast()).object().value(QStringLiteral("figures")).isArray());
    QList<int> cycles;
    int exchanges = 0;
    for (const QByteArray &line : objects) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QStringLiteral("cycle")))
            cycles << o.value(QStringLiteral("cycle")).toInt();
        exchanges += o.contains(QStringLiteral("exchange")) ? 1 : 0;
    }
    EXPECT_EQ(cycles, (QList<int>{1, 2}));
    EXPECT_GE(exchanges, 3);   // the attach and two reads at least
}

// A log is a record: one that is there is not written over unasked, and one that cannot be
// written (a full disk) ends the run with the reason, like a trace that cannot.
TEST(CycleLog, AnExistingLogNeedsAppendOrForce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cycles.csv"));
    const auto content = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept\n");
    }
    const QStringList poll = toolArgs({"poll", "--simulate", "--once", "--read", "%R1:2", "--log"}) << path;
    const ToolRun refused = runTool(poll);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("give --append to add to it or --force")) << refused.err.constData();
    EXPECT_EQ(content(), QByteArray("kept\n"));

    ASSERT_EQ(runTool(poll + toolArgs({"--append"})).exitCode, 0);
    QList<QByteArray> rows = lines(content());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), "kept");
    EXPECT_TRUE(rows.at(1).contains(",1,")) << "a row, no header in the middle: " << rows.at(1).constData();

    ASSERT_EQ(runTool(poll + toolArgs({"--force"})).exitCode, 0);
    rows = lines(content());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), "time,cycle,%R1,%R2");

    EXPECT_EQ(runTool(poll + toolArgs({"--force", "--append"})).exitCode, 2);
    EXPECT_EQ(runTool(toolArgs({"poll", "--simulate", "--once", "--append"})).exitCode, 2);
}

TEST(CycleLog, AFullDiskEndsTheRunWithTheReason)
{
    const struct { std::initializer_list<const char *> more; const char *says; } cases[] = {
        {{"--log", "/dev/full"}, "cannot write the log '/dev/full': "},
        {{"--log", "/dev/full", "--log-format", "json"}, "cannot write the log '/dev/full': "},
        {{"--trace-file", "/dev/full"}, "cannot write the trace '/dev/full': "},
    };
    for (const auto &c : cases) {
        // Without an end of its own: the failure ends it.
        const ToolRun run = runTool(toolArgs({"poll", "--simulate", "--read", "%R1:2"}) + toolArgs(c.more));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << c.says;
        EXPECT_TRUE(run.err.contains(QByteArray("snpx poll: ") + c.says)) << run.err.constData();
        EXPECT_TRUE(run.out.contains("exchanges")) << "the figures still come: " << run.out.constData();
    }
}

} // namespace
