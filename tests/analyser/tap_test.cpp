// `snpx tap` and `snpx sniff` on real pseudo-terminals and loopback TCP: a poll through the tap works as
// without it, the tap sees exactly the frames the poll traces, and simulator faults show.
#include "toolchecks.h"

#include "captureinput.h"
#include "plcsimulator.h"
#include "serialline.h"
#include "simserver.h"
#include "snpxdriver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// A watcher (`snpx tap` or `snpx sniff`) running in the background until stopped.
class Watcher {
public:
    explicit Watcher(const QStringList &arguments)
    {
        process.start(QStringLiteral(SNPX_TOOL_PATH), arguments);
        started = process.waitForStarted(e2eWaitMs);
    }
    ~Watcher()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The first line on stdout, once it came.
    QByteArray firstLine()
    {
        while (started && !process.canReadLine() && process.waitForReadyRead(e2eWaitMs)) {
        }
        QByteArray line = process.readLine().trimmed();
        out += line + '\n';
        return line;
    }
    // Until `done` holds for what came on stdout so far (kept for waitForEnd); false when it
    // ended first or e2eWaitMs passed.
    bool waitForOutput(const std::function<bool(const QByteArray &)> &done)
    {
        return waitOn(QProcess::StandardOutput, &out, done);
    }
    // Until the sniffer says it listens: from then on it sees every byte on its line.
    bool waitUntilListening()
    {
        return waitOn(QProcess::StandardError, &err, [](const QByteArray &soFar) { return soFar.contains("listening on "); });
    }
    // Ends it as a user does, with SIGTERM, and returns what it printed.
    ToolRun stop()
    {
        process.terminate();
        return waitForEnd();
    }
    // Waits for it to end by itself.
    ToolRun waitForEnd()
    {
        ToolRun run;
        run.finished = process.waitForFinished(e2eWaitMs);
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = out + process.readAllStandardOutput();
        run.err = err + process.readAllStandardError();
        return run;
    }
    bool started = false;

private:
    bool waitOn(QProcess::ProcessChannel channel, QByteArray *into, const std::function<bool(const QByteArray &)> &done)
    {
        QElapsedTimer waited;
        waited.start();
        process.setReadChannel(channel);
        while (started && !done(*into)) {
            const qint64 left = e2eWaitMs - waited.elapsed();
            if (left <= 0 || (!process.waitForReadyRead(int(left)) && process.state() == QProcess::NotRunning))
                break;
            *into += process.readAll();
        }
        *into += process.readAll();
        process.setReadChannel(QProcess::StandardOutput);
        return done(*into);
    }

    QProcess process;
    QByteArray out;
    QByteArray err;
};

// How many frames a watcher's JSON lines have shown.
int framesShown(const QByteArray &out)
{
    return out.count("\"kind\"");
}

// What the tap's pty is called, from its first line ({"pty": PATH}).
QString ptyOf(Watcher *tap)
{
    return QJsonDocument::fromJson(tap->firstLine()).object().value(QStringLiteral("pty")).toString();
}

struct Seen { QString from; QByteArray bytes; };

// The frames of a poll's trace: the bytes of each line, by direction.
QVector<Seen> traceFrames(const QByteArray &trace)
{
    QVector<Seen> out;
    for (const QByteArray &line : lines(trace)) {
        CaptureChunk chunk;
        if (parseTraceLine(QString::fromLocal8Bit(line), &chunk) && !chunk.bytes.isEmpty())
            out.append({chunk.stream == FrameDecode::Stream::Requests ? QStringLiteral("panel") : QStringLiteral("plc"), chunk.bytes});
    }
    return out;
}

QVector<Seen> watchedFrames(const QList<QJsonObject> &objects)
{
    QVector<Seen> out;
    for (const QJsonObject &o : objects) {
        if (o.contains(QStringLiteral("kind")))
            out.append({o.value(QStringLiteral("from")).toString(),
                        QByteArray::fromHex(o.value(QStringLiteral("hex")).toString().toLatin1())});
    }
    return out;
}

QByteArray bytesFrom(const QVector<Seen> &frames, const QString &from)
{
    QByteArray out;
    for (const Seen &s : frames) {
        if (s.from == from)
            out += s.bytes;
    }
    return out;
}

QJsonObject figuresOf(const QList<QJsonObject> &objects)
{
    return objects.isEmpty() ? QJsonObject() : objects.constLast().value(QStringLiteral("figures")).toObject();
}

QStringList pollArgs(const QString &port, const QStringList &more)
{
    // The simulators here reply at once.
    return QStringList{QStringLiteral("poll"), QStringLiteral("--port"), port, QStringLiteral("--unpaced"), QStringLiteral("--json"),
                       QStringLiteral("--trace")} + more;
}

// A loopback port that nothing listens on (one the system just gave out and took back).
quint16 closedPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : quint16(1);
}

QJsonArray lastReads(const ToolRun &poll)
{
    const QList<QJsonObject> cycles = jsonLines(poll.out);
    return cycles.isEmpty() ? QJsonArray() : cycles.constLast().value(QStringLiteral("reads")).toArray();
}

struct TappedPoll {
    ToolRun poll;
    ToolRun tap;
};

// `snpx poll` with `work` through `snpx tap --pty --plc PLC --json`, stopped once the poll ends.
TappedPoll pollThroughTap(const QString &plc, const QStringList &work)
{
    TappedPoll run;
    Watcher tap({QStringLiteral("tap"), QStringLiteral("--pty"), QStringLiteral("--plc"), plc, QStringLiteral("--json")});
    EXPECT_TRUE(tap.started);
    const QString panelSide = ptyOf(&tap);
    EXPECT_FALSE(panelSide.isEmpty());
    if (!panelSide.isEmpty())
        run.poll = runTool(pollArgs(panelSide, work));
    run.tap = tap.stop();
    return run;
}

// Reads of words, bits and one word, and writes of one word, several words and a bit.
const QStringList pollWork = {QStringLiteral("--cycles"), QStringLiteral("3"), QStringLiteral("--read"), QStringLiteral("%R1:4"),
                              QStringLiteral("--read"), QStringLiteral("%I1:8"), QStringLiteral("--read"), QStringLiteral("%AI2"),
                              QStringLiteral("--write"), QStringLiteral("%R2=0x1B17"), QStringLiteral("--write"), QStringLiteral("%R3=1,2"),
                              QStringLiteral("--write"), QStringLiteral("%Q3=1")};
// What the PLC holds before the work, so that the reads show something.
const QStringList simPresets = {QStringLiteral("--preset"), QStringLiteral("%R1=65535"), QStringLiteral("--preset"),
                                QStringLiteral("%I3=1"), QStringLiteral("--preset"), QStringLiteral("%AI2=4321")};

void presetMemory(PlcMemory &m)
{
    m.setWord(MemR, 0, 0xFFFF);
    m.setBit(MemI, 2, true);
    m.setWord(MemAI, 1, 4321);
}

// A poll through the tap read what it reads without, and the tap showed exactly the frames the
// poll traced, every request answered well.
void expectTapSawThePoll(const ToolRun &without, const ToolRun &through, const ToolRun &watched)
{
    ASSERT_EQ(without.exitCode, 0) << without.err.constData();
    ASSERT_EQ(through.exitCode, 0) << through.err.constData();
    ASSERT_TRUE(watched.finished);
    EXPECT_EQ(watched.exitCode, 0) << watched.err.constData();
    EXPECT_EQ(lastReads(through), lastReads(without));
    EXPECT_EQ(bytesFrom(traceFrames(through.err), QStringLiteral("panel")), bytesFrom(traceFrames(without.err), QStringLiteral("panel")));
    EXPECT_EQ(lastReads(through).at(0).toObject().value(QStringLiteral("values")).toArray(), (QJsonArray{0xFFFF, 0x1B17, 1, 2}));

    const QVector<Seen> traced = traceFrames(through.err);
    const QList<QJsonObject> objects = jsonLines(watched.out);
    const QVector<Seen> seen = watchedFrames(objects);
    ASSERT_EQ(seen.size(), traced.size()) << watched.out.constData();
    for (int i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen.at(i).from, traced.at(i).from) << i;
        EXPECT_EQ(seen.at(i).bytes, traced.at(i).bytes) << i;
    }
    const QJsonObject figures = figuresOf(objects);
    EXPECT_EQ(figures.value(QStringLiteral("frames")).toInt(), traced.size());
    EXPECT_EQ(figures.value(QStringLiteral("badChecks")).toInt(), 0);
    EXPECT_EQ(figures.value(QStringLiteral("wrongLengths")).toInt(), 0);
    EXPECT_EQ(figures.value(QStringLiteral("noReply")).toInt(), 0);
    EXPECT_EQ(figures.value(QStringLiteral("replies")).toInt(), traced.size() / 2);
    EXPECT_GT(figures.value(QStringLiteral("turnaroundMedianMs")).toDouble(), 0.0);
    EXPECT_GT(figures.value(QStringLiteral("utilisation")).toDouble(), 0.0);
}

} // namespace

TEST(Tap, PollThroughTheTapReadsAndWritesAsWithoutAndTheTapSeesItsFrames)
{
    PtyPlc direct;
    presetMemory(direct.plc.memory());
    const ToolRun without = runTool(pollArgs(direct.slave, pollWork));

    PtyPlc line;
    presetMemory(line.plc.memory());
    const TappedPoll through = pollThroughTap(line.slave, pollWork);
    expectTapSawThePoll(without, through.poll, through.tap);
    EXPECT_EQ(line.plc.memory().word(MemR, 1), 0x1B17);
    EXPECT_TRUE(line.plc.memory().bit(MemQ, 2));
}

TEST(Tap, PassesThroughToAPlcOnTheNetwork)
{
    // `snpx sim --tcp` stands for a PLC behind a device server in raw mode: the poll straight
    // to it and the poll through the tap must see the same. Unpaced, each reply leaves in one
    // piece, so that a busy machine cannot split one on the network.
    Watcher sim(QStringList{QStringLiteral("sim"), QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--no-pacing")}
                + simPresets);
    ASSERT_TRUE(sim.started);
    const QByteArray where = sim.firstLine();
    ASSERT_TRUE(where.startsWith("tcp: ")) << where.constData();
    const QString address = QString::fromLatin1(where.mid(5));
    const ToolRun without = runTool(QStringList{QStringLiteral("poll"), QStringLiteral("--tcp"), address, QStringLiteral("--unpaced"),
                                                QStringLiteral("--json"), QStringLiteral("--trace")} + pollWork);

    const TappedPoll through = pollThroughTap(QStringLiteral("tcp:") + address, pollWork);
    expectTapSawThePoll(without, through.poll, through.tap);
    EXPECT_EQ(sim.stop().exitCode, 0);
}

TEST(Tap, SimulatorFaultsShowAsTheirProblems)
{
    const struct {
        const char *fault;
        const char *figure;
    } cases[] = {
        {"corrupt", "badChecks"},
        {"truncate", "wrongLengths"},
        {"drop", "noReply"},
    };
    for (const auto &c : cases) {
        SimOptions options;
        options.seed = 7;
        // Half the replies: enough get through for the driver to attach and read.
        double &rate = QLatin1String(c.fault) == QLatin1String("corrupt") ? options.faults.corrupt
            : QLatin1String(c.fault) == QLatin1String("truncate")         ? options.faults.truncate
                                                                          : options.faults.drop;
        rate = 0.5;
        PtyPlc line(options);
        const TappedPoll run = pollThroughTap(line.slave, {QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--timeout"),
                                                           QStringLiteral("100"), QStringLiteral("--read"), QStringLiteral("%R1:4")});
        const ToolRun &poll = run.poll;
        const ToolRun &watched = run.tap;
        ASSERT_TRUE(poll.finished && watched.finished) << c.fault;
        const QList<QJsonObject> objects = jsonLines(watched.out);
        const QJsonObject figures = figuresOf(objects);
        EXPECT_GT(figures.value(QLatin1String(c.figure)).toInt(), 0) << c.fault << ": " << watched.out.constData();
        // Whatever the fault, the tap passed on and saw the very bytes the poll sent and got. The
        // poll, stopped by its time limit, may leave its last exchange out of its trace, or trace
        // a last request that the stop kept from leaving.
        const QVector<Seen> traced = traceFrames(poll.err);
        const QVector<Seen> seen = watchedFrames(objects);
        constexpr int lastExchangeBytes = 24;
        for (const QString &from : {QStringLiteral("panel"), QStringLiteral("plc")}) {
            const QByteArray tapped = bytesFrom(seen, from);
            const QByteArray polled = bytesFrom(traced, from);
            const int shared = std::min(tapped.size(), polled.size());
            EXPECT_EQ(tapped.left(shared), polled.left(shared)) << c.fault << ' ' << from.toStdString();
            EXPECT_LE(std::abs(tapped.size() - polled.size()), lastExchangeBytes) << c.fault << ' ' << from.toStdString();
            EXPECT_GT(polled.size(), 2 * lastExchangeBytes) << c.fault;
        }
    }
}

TEST(Tap, KeepsPassingBytesWhileItsOutputIsHeldUp)
{
    // Nobody reads the tap's output while the poll runs: more of it than a pipe holds must
    // not hold up the line.
    constexpr int pipeBytes = 65536;
    PtyPlc line;
    // A held-up tap shows as replies that never came; the timeout leaves room for a loaded
    // machine, far below the time the output stays held.
    const TappedPoll run = pollThroughTap(line.slave, {QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--timeout"),
                                                       QStringLiteral("1000"), QStringLiteral("--read"), QStringLiteral("%R1:4")});
    const ToolRun &poll = run.poll;
    const ToolRun &watched = run.tap;
    ASSERT_TRUE(poll.finished && watched.finished);
    EXPECT_EQ(poll.exitCode, 0) << poll.err.constData();
    // No reply went missing; the exchange the poll's time limit cut short may show as abandoned.
    for (const QByteArray &traced : lines(poll.err))
        EXPECT_TRUE(!traced.contains("(nothing)") || traced.endsWith("[abandoned]")) << traced.constData();
    EXPECT_GT(watched.out.size(), pipeBytes);
    EXPECT_EQ(figuresOf(jsonLines(watched.out)).value(QStringLiteral("noReply")).toInt(), 0);
}

// Runs `snpx sniff --port LINE --json` while `send` plays a line's traffic in bursts, and checks
// that it told each frame and its sender.
void expectSniffedExchanges(const QString &line, const std::function<bool(const QByteArray &)> &send,
                            const std::function<void()> &connected = {})
{
    Watcher sniff({QStringLiteral("sniff"), QStringLiteral("--port"), line, QStringLiteral("--json")});
    ASSERT_TRUE(sniff.started);
    if (connected)
        connected();
    ASSERT_TRUE(sniff.waitUntilListening()) << sniff.waitForEnd().err.constData();
    const QByteArray hex[] = {
        // attach and its reply, read %R1:2 and its reply, write %M5 = 1 and its ack
        "1B58000000000000000000000000000000001700000000 79",
        "1B52000000000000000000000000000000001700000000 69",
        "1B58000000000000000001080000020000001700000000 DD",
        "1B52000000000000000100020017000000 00 29",
        "1B580000000000000000024C04000100FF001700000000 20",
        "1B52000000000000001700000000 6E",
    };
    // Bursts apart by more than the quiet that ends a frame, as on a line.
    for (const QByteArray &burst : hex) {
        ASSERT_TRUE(send(QByteArray::fromHex(burst)));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Stopped once it has shown the last frame: a stop ends the watch at once.
    EXPECT_TRUE(sniff.waitForOutput([](const QByteArray &out) { return framesShown(out) >= 6; }));
    const ToolRun watched = sniff.stop();
    ASSERT_TRUE(watched.finished);
    EXPECT_EQ(watched.exitCode, 0) << watched.err.constData();
    QStringList labels, senders;
    for (const QJsonObject &o : jsonLines(watched.out)) {
        if (o.contains(QStringLiteral("kind"))) {
            labels << o.value(QStringLiteral("label")).toString();
            senders << o.value(QStringLiteral("from")).toString();
        }
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("attach"), QStringLiteral("reply attach"), QStringLiteral("read %R1:2"),
                                   QStringLiteral("reply read %R1:2, 2 words"), QStringLiteral("write %M5 = 1"), QStringLiteral("ack")}))
        << watched.out.constData();
    EXPECT_EQ(senders, (QStringList{QStringLiteral("panel"), QStringLiteral("plc"), QStringLiteral("panel"), QStringLiteral("plc"),
                                    QStringLiteral("panel"), QStringLiteral("plc")}));
}

TEST(Sniff, TellsRequestsFromRepliesOnOneReceiver)
{
    // A two-wire line delivers both sides' bytes to one receiver: here, a pty's slave that the
    // sniffer opens, with the test writing the line's traffic into its master.
    QString slave, error;
    const int master = openPtyMaster(&slave, &error);
    ASSERT_GE(master, 0) << error.toStdString();
    expectSniffedExchanges(slave, [master](const QByteArray &bytes) {
        return ::write(master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    });
    ::close(master);
}

TEST(Sniff, ListensThroughADeviceServer)
{
    // The receiver behind a device server in raw mode: the test plays the server on loopback.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<QTcpSocket> client;
    expectSniffedExchanges(
        QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort()),
        [&client](const QByteArray &bytes) {
            return client && client->write(bytes) == bytes.size() && client->waitForBytesWritten(e2eWaitMs);
        },
        [&server, &client] {
            if (server.waitForNewConnection(e2eWaitMs))
                client.reset(server.nextPendingConnection());
        });
    ASSERT_TRUE(client);
}

TEST(Sniff, EndsWithStatusOneWhenTheServerCloses)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Watcher sniff({QStringLiteral("sniff"), QStringLiteral("--port"), QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort()),
                   QStringLiteral("--json")});
    ASSERT_TRUE(sniff.started);
    ASSERT_TRUE(server.waitForNewConnection(e2eWaitMs));
    std::unique_ptr<QTcpSocket> client(server.nextPendingConnection());
    ASSERT_TRUE(sniff.waitUntilListening());
    client->close();
    // It ends by itself: the line failed, and the figures still come out.
    const ToolRun ended = sniff.waitForEnd();
    ASSERT_TRUE(ended.finished);
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_TRUE(ended.out.startsWith("{\"figures\"")) << ended.out.constData();
    // The line that it listened, and the one that says why it ended.
    EXPECT_EQ(lines(ended.err).size(), 2) << ended.err.constData();
    EXPECT_TRUE(ended.err.contains("closed the connection")) << ended.err.constData();
}

TEST(Sniff, EndsWithStatusOneWhenItsPtyHangsUp)
{
    // A simulator on a pty stopped under the sniffer: the master closes, the slave hangs up.
    QString slave, error;
    const int master = openPtyMaster(&slave, &error);
    ASSERT_GE(master, 0) << error.toStdString();
    Watcher sniff({QStringLiteral("sniff"), QStringLiteral("--port"), slave, QStringLiteral("--json")});
    ASSERT_TRUE(sniff.started);
    const QByteArray attach = QByteArray::fromHex("1B5800000000000000000000000000000000170000000079");
    ASSERT_TRUE(sniff.waitUntilListening());
    ASSERT_EQ(::write(master, attach.constData(), size_t(attach.size())), attach.size());
    ASSERT_TRUE(sniff.waitForOutput([](const QByteArray &out) { return framesShown(out) >= 1; }));
    ::close(master);
    const ToolRun ended = sniff.waitForEnd();
    ASSERT_TRUE(ended.finished) << "the sniffer went on after the hang-up";
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_TRUE(jsonLines(ended.out).constLast().contains(QStringLiteral("figures"))) << ended.out.constData();
    EXPECT_EQ(lines(ended.err).size(), 2) << ended.err.constData();
    EXPECT_TRUE(ended.err.contains("hung up")) << ended.err.constData();
}

TEST(Sniff, APortAnotherProgramHoldsIsSaidToBeInUse)
{
    QString slave, error;
    const int master = openPtyMaster(&slave, &error);
    ASSERT_GE(master, 0) << error.toStdString();
    Watcher holder({QStringLiteral("sniff"), QStringLiteral("--port"), slave, QStringLiteral("--json")});
    ASSERT_TRUE(holder.started);
    ASSERT_TRUE(holder.waitUntilListening());
    for (const QStringList &arguments : {QStringList{QStringLiteral("poll"), QStringLiteral("--port"), slave, QStringLiteral("--once")},
                                         QStringList{QStringLiteral("sniff"), QStringLiteral("--port"), slave}}) {
        const ToolRun second = runTool(arguments);
        EXPECT_EQ(second.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(second.err.contains("is in use by another program")) << second.err.constData();
        EXPECT_FALSE(second.err.contains("Permission error")) << second.err.constData();
    }
    holder.stop();
    ::close(master);
}

TEST(TapTool, ARefusedConnectionIsAFailedLineAsInPoll)
{
    const QString closed = QStringLiteral("127.0.0.1:") + QString::number(closedPort());
    const QList<QStringList> cases = {
        {QStringLiteral("poll"), QStringLiteral("--tcp"), closed, QStringLiteral("--once")},
        {QStringLiteral("tap"), QStringLiteral("--pty"), QStringLiteral("--plc"), QStringLiteral("tcp:") + closed},
        {QStringLiteral("tap"), QStringLiteral("--pty"), QStringLiteral("--plc"), QStringLiteral("rfc2217:") + closed},
        {QStringLiteral("sniff"), QStringLiteral("--port"), QStringLiteral("tcp:") + closed},
        {QStringLiteral("sniff"), QStringLiteral("--port"), QStringLiteral("rfc2217:") + closed},
    };
    for (const QStringList &arguments : cases) {
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(lines(run.err).size(), 1) << run.err.constData();
        EXPECT_TRUE(run.err.contains("refused")) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    }
}

TEST(TapTool, BadInputGivesOneLineAndStatusTwo)
{
    const QList<QStringList> cases = {
        {QStringLiteral("tap")},
        {QStringLiteral("tap"), QStringLiteral("--pty")},
        {QStringLiteral("tap"), QStringLiteral("--pty"), QStringLiteral("--panel"), QStringLiteral("/dev/null"), QStringLiteral("--plc"), QStringLiteral("/dev/null")},
        {QStringLiteral("tap"), QStringLiteral("--pty"), QStringLiteral("--plc"), QStringLiteral("/nonexistent/ttyS99")},
        {QStringLiteral("tap"), QStringLiteral("--pty"), QStringLiteral("--plc"), QStringLiteral("/dev/null"), QStringLiteral("--parity"), QStringLiteral("mark")},
        {QStringLiteral("tap"), QStringLiteral("--pty"), QStringLiteral("--plc"), QStringLiteral("/dev/null"), QStringLiteral("--seconds"), QStringLiteral("0")},
        {QStringLiteral("sniff")},
        {QStringLiteral("sniff"), QStringLiteral("--port"), QStringLiteral("/nonexistent/ttyS99")},
        {QStringLiteral("sniff"), QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("extra")},
        // network lines: a malformed address, and a server that is not there
        {QStringLiteral("tap"), QStringLiteral("--pty"), QStringLiteral("--plc"), QStringLiteral("tcp:127.0.0.1")},
        {QStringLiteral("tap"), QStringLiteral("--panel"), QStringLiteral("rfc2217:127.0.0.1:0"), QStringLiteral("--plc"), QStringLiteral("/dev/null")},
        {QStringLiteral("sniff"), QStringLiteral("--port"), QStringLiteral("tcp:")},
    };
    expectBadInput(cases);
    const ToolRun top = runTool({QStringLiteral("--help")});
    for (const char *command : {"tap", "sniff", "decode"}) {
        EXPECT_TRUE(top.out.contains(QByteArray("  ") + command + ' ')) << command;
        const ToolRun help = runTool({QLatin1String(command), QStringLiteral("--help")});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_TRUE(help.out.startsWith(QByteArray("Usage: snpx ") + command)) << help.out.constData();
        EXPECT_TRUE(help.out.contains("--pcap")) << command;
    }
}
