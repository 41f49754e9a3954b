// Adapters that hear their own request: the echo taken back before the
// reply, over a real pty and through the tool against the simulator acting
// as such an adapter; a damaged echo is a fault of its own, never a reply.
#include "echotakeback.h"
#include "serialportline.h"
#include "toolrun.h"

#include "snpxdriver.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs through 26 letters and starts over, so filled(31, 'a') is a to z followed by a to e.
// Neighbouring bytes differ, so a lost or shifted byte shows up in a comparison.
QByteArray filled(int count, char first)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out.append(static_cast<char>(first + i % 26));
    return out;
}

// The number after `label` in the tool's figures, -1 when it is not there.
double figure(const QByteArray &out, const char *pattern)
{
    // The pattern must have one capture group around the wanted number. Because a missing line
    // gives -1, a check for 0 fails when the figure was not printed at all, instead of passing by
    // accident.
    const QRegularExpressionMatch m = QRegularExpression(QLatin1String(pattern)).match(QString::fromLocal8Bit(out));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Gives each test a fresh pty: the test plays the adapter on the master end, and the line under
// test opens the other end by its path.
class EchoLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString path;
        master = openRawPty(&path);
        ASSERT_GE(master, 0);
        line = std::make_unique<SerialPortLine>(path, LineSettings());
        LineError error;
        ASSERT_TRUE(line->open(&error)) << error.text.toStdString();
    }
    void TearDown() override
    {
        // The line goes first, so it is closed while its peer still exists. If SetUp stopped
        // early, the reset does nothing and closing -1 merely returns an error.
        line.reset();
        ::close(master);
    }
    void peerSends(const QByteArray &bytes)
    {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // goes on.
        ASSERT_EQ(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size());
    }

    int master = -1;
    std::unique_ptr<SerialPortLine> line;
};

} // namespace

TEST(EchoJudge, OnlyTheRequestItselfIsAGoodEcho)
{
    const QByteArray sent = filled(8, 'a');
    struct Case { const char *name; QByteArray heard; EchoVerdict verdict; const char *fault; };
    // With "abcdefgh" sent, positions in the fault text count from 1: replacing index 4 gives
    // "differs from byte 5". A wrong byte outranks a short length, so "ab!" is reported as
    // differing from byte 3 and not as 3 of 8 bytes.
    const Case cases[] = {
        {"same", sent, EchoVerdict::Same, ""},
        {"nothing", QByteArray(), EchoVerdict::Missing, "missing"},
        {"short", sent.left(3), EchoVerdict::Short, "short: 3 of 8 bytes"},
        {"one byte hit", QByteArray(sent).replace(4, 1, "!"), EchoVerdict::Differs, "differs from byte 5"},
        {"short and hit", QByteArray("ab!"), EchoVerdict::Differs, "differs from byte 3"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(judgeEcho(sent, c.heard), c.verdict) << c.name;
        EXPECT_EQ(echoFault(sent, c.heard), QLatin1String(c.fault)) << c.name;
    }
}

TEST_F(EchoLine, TheEchoIsTakenBackAndTheReplyFollowsIt)
{
    // Upper case for the request and lower case for the reply, so an echo byte left in the
    // collected reply cannot pass for a part of it.
    const QByteArray request = filled(24, 'A');
    const QByteArray reply = filled(31, 'a');
    struct Case {
        const char *name;
        QByteArray first;    // what the peer sends at once
        QByteArray later;    // and after a pause
        EchoVerdict verdict;
        QByteArray collected;
    };
    // The second case splits the reply in two: 5 bytes arrive together with the echo and 26 after
    // the pause, and both parts must be joined. In the damaged case a full reply does follow, yet
    // none of it may be returned.
    const Case cases[] = {
        {"echo and reply in one piece", request + reply, QByteArray(), EchoVerdict::Same, reply},
        {"reply begun with the echo", request + reply.left(5), reply.mid(5), EchoVerdict::Same, reply},
        {"reply after the echo", request, reply, EchoVerdict::Same, reply},
        {"damaged echo", QByteArray(request).replace(10, 1, "?") + reply, QByteArray(), EchoVerdict::Differs,
         QByteArray()},
        {"no echo", QByteArray(), QByteArray(), EchoVerdict::Missing, QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed between cases: the reply after the damaged echo may still be waiting on the line,
        // and the "no echo" case would then hear it.
        line->discardInput();
        if (!c.first.isEmpty())
            peerSends(c.first);
        // The late part needs its own thread because collectAfterEcho runs in this one meanwhile.
        // The pause of 30 ms lies well inside the 300 passed to the call. Capturing by reference
        // is sound because the thread is joined before the case ends.
        std::thread peer([&] {
            if (c.later.isEmpty())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            peerSends(c.later);
        });
        const EchoedReply got = collectAfterEcho(*line, request, reply.size(), 300);
        // Joined before the checks; destroying a thread that is still joinable would end the whole
        // test program.
        peer.join();
        EXPECT_EQ(got.verdict, c.verdict);
        EXPECT_EQ(got.reply, c.collected);
        // The time is zero or more exactly when a reply was collected, so a negative value stands
        // for no reply byte.
        EXPECT_EQ(got.firstByteMs >= 0, !c.collected.isEmpty());
        if (!c.later.isEmpty()) {
            EXPECT_GE(got.firstByteMs, 0);
        }
    }
}

namespace {

// The simulated PLC behind an adapter that hears itself, paced at the tool's speed.
struct EchoingPlc : PtyPlc {
    explicit EchoingPlc(double damageRate = 0) : PtyPlc(options(damageRate))
    {
        server.setPacing(LineSettings());
        plc.memory().setWord(MemR, 0, 1111);
        plc.memory().setWord(MemR, 1, 2222);
    }
    // Static because its result is the argument for the base constructor, which runs before this
    // object's own members may be used.
    static SimOptions options(double damageRate)
    {
        SimOptions o;
        o.echo = true;
        // A fixed seed, so the choice of damaged echoes does not vary by seed between runs.
        o.seed = 7;
        o.faults.echo = damageRate;
        return o;
    }
};

} // namespace

TEST(EchoTool, EchoTakenBackCountsAsLineTimeNotTurnaround)
{
    EchoingPlc adapter;
    const ToolRun run = runTool({QStringLiteral("poll"), QStringLiteral("--port"), adapter.slave, QStringLiteral("--echo"),
                                 QStringLiteral("--read"), QStringLiteral("%R1:2"), QStringLiteral("--cycles"),
                                 QStringLiteral("3"), QStringLiteral("--json")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // One match per cycle, each with both of the words set in the constructor.
    EXPECT_EQ(run.out.count("[1111,2222]"), 3) << run.out.constData();
    const SimStats sim = adapter.plc.stats();
    // With --json the values go to standard output and the figures to standard error, so the
    // figures are looked up in err here.
    const double sent = figure(run.err, "bytes +(\\d+) sent");
    // Three cycles of one read each, yet four requests: the tool makes one exchange besides the
    // reads, and its echo is taken back too.
    EXPECT_EQ(figure(run.err, "echo +(\\d+) requests heard back, 0 bad"), 4) << run.err.constData();
    EXPECT_EQ(figure(run.err, "\\((\\d+) bytes taken back\\)"), sent);
    // Three counts must agree: the bytes the tool sent, the bytes it took back, and the bytes the
    // simulator says it echoed.
    EXPECT_EQ(double(sim.echoedBytes), sent);
    // The echo is not the reply's start: no reply began before its request had left the wire,
    // and every round trip holds the request's own time on the wire.
    EXPECT_EQ(figure(run.err, "late replies +\\d+ discarded \\((\\d+) began"), 0) << run.err.constData();
    // The time 24 bytes, one request, need at the default line settings; the check below allows 1
    // ms less for rounding and timer error.
    const double requestWireMs = LineSettings().transferMs(24);
    EXPECT_GE(figure(run.err, "round trip +[\\d.]+ ms average, [\\d.]+ ms max, ([\\d.]+) ms last"), requestWireMs - 1);
}

TEST(EchoTool, ADamagedEchoIsABadEchoNeverAReply)
{
    {
        // At rate 1.0 every echo is damaged, so no exchange can succeed. The tool ends with status
        // 1, unlike the 2 it gives for bad input.
        EchoingPlc adapter(1.0);
        const ToolRun run = runTool({QStringLiteral("poll"), QStringLiteral("--port"), adapter.slave,
                                     QStringLiteral("--echo"), QStringLiteral("--once"), QStringLiteral("--attempts"),
                                     QStringLiteral("1"), QStringLiteral("--late-reply-window"), QStringLiteral("100")});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << run.err.constData();
        const double exchanges = figure(run.out, "exchanges +(\\d+) in");
        // Makes the equalities below mean something: without it, two missing figures would both be
        // -1 and compare equal.
        EXPECT_GT(exchanges, 0);
        EXPECT_EQ(figure(run.out, "good replies +(\\d+)"), 0) << run.out.constData();
        EXPECT_EQ(figure(run.out, "no good reply +\\d+ of \\d+ exchanges \\([\\d.]+%\\): bad echo (\\d+)"), exchanges)
            << run.out.constData();
        EXPECT_EQ(figure(run.out, "echo +\\d+ requests heard back, (\\d+) bad"), exchanges);
        // Every reply the PLC sent after a damaged echo was left on the line, never taken.
        EXPECT_EQ(figure(run.out, "bytes +\\d+ sent, (\\d+) received"), 0) << run.out.constData();
    }
    {
        // Some echoes damaged: the values still come, each the PLC's own.
        EchoingPlc adapter(0.4);
        // The large retry limit keeps a run of damaged echoes from ending the poll early, so all
        // six cycles can finish.
        const ToolRun run = runTool({QStringLiteral("poll"), QStringLiteral("--port"), adapter.slave,
                                     QStringLiteral("--echo"), QStringLiteral("--read"), QStringLiteral("%R1:2"),
                                     QStringLiteral("--cycles"), QStringLiteral("6"), QStringLiteral("--retries"),
                                     QStringLiteral("1000"), QStringLiteral("--late-reply-window"),
                                     QStringLiteral("100"), QStringLiteral("--json")});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        // As many value lists as correct value lists, so no list holds anything else; the next
        // line then fixes their number at six.
        EXPECT_EQ(run.out.count("\"values\""), run.out.count("[1111,2222]")) << run.out.constData();
        EXPECT_EQ(run.out.count("[1111,2222]"), 6) << run.out.constData();
        const double bad = figure(run.err, "echo +\\d+ requests heard back, (\\d+) bad");
        // Without at least one damaged echo this part would pass without having tested recovery.
        EXPECT_GT(bad, 0) << run.err.constData();
        // An upper bound: the tool may not call more echoes bad than the simulator damaged, or it
        // would be rejecting good ones.
        EXPECT_LE(bad, double(adapter.plc.stats().faultsByKind[FaultInjector::Echo]));
        EXPECT_EQ(figure(run.err, "bad echo (\\d+)"), bad);
    }
}

TEST(EchoTool, TheSimulatorCommandEchoes)
{
    // Here the simulator is a process of its own, so its command line options are tested as well,
    // and its pty path has to be read from its output.
    BackgroundTool sim({QStringLiteral("sim"), QStringLiteral("--pty"), QStringLiteral("--echo"), QStringLiteral("--stats")});
    QString slave = waitForPty(sim);
    ASSERT_FALSE(slave.isEmpty());
    const ToolRun poll = runTool({QStringLiteral("poll"), QStringLiteral("--port"), slave, QStringLiteral("--echo"),
                                  QStringLiteral("--once")});
    ASSERT_TRUE(poll.finished);
    EXPECT_EQ(poll.exitCode, 0) << poll.err.constData();
    EXPECT_TRUE(poll.out.contains("requests heard back, 0 bad")) << poll.out.constData();
    qint64 stopMs = 0;
    // The statistics are looked for in the output gathered once the interrupt has ended the
    // simulator. The stop time is filled in by the call but not judged here.
    const ToolRun end = sim.stop(SIGINT, &stopMs);
    EXPECT_TRUE(end.out.contains("echoed bytes ")) << end.out.constData();

    // Without --echo the tool takes the echo for the reply: nothing good comes.
    BackgroundTool again({QStringLiteral("sim"), QStringLiteral("--pty"), QStringLiteral("--echo")});
    slave = waitForPty(again);
    ASSERT_FALSE(slave.isEmpty());
    // The same poll without --echo, held to one attempt so that it gives up quickly; status 1
    // shows it ran and got no good reply.
    const ToolRun deaf = runTool({QStringLiteral("poll"), QStringLiteral("--port"), slave, QStringLiteral("--once"),
                                  QStringLiteral("--attempts"), QStringLiteral("1")});
    EXPECT_EQ(deaf.exitCode, 1) << deaf.out.constData();
}
