// `snpx poll --tcp/--rfc2217` and `snpx sim --tcp` as a user runs them: the
// simulator polled over TCP, one clear line and status 1 when the line
// fails, at the start or in the middle of a run.
#include "networkhelpers.h"
#include "toolrun.h"

#include "plcsimulator.h"
#include "snpxdriver.h"
#include "simserver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr int startMs = 20000;

// `snpx sim --tcp 0 ...` in the background; address() is where it listens.
class SimProcess {
public:
    explicit SimProcess(const QStringList &extra)
    {
        process.start(QStringLiteral(SNPX_TOOL_PATH), QStringList{QStringLiteral("sim"), QStringLiteral("--tcp"), QStringLiteral("0")} + extra);
        QElapsedTimer clock;
        clock.start();
        while (!out.contains('\n') && clock.elapsed() < startMs && process.waitForReadyRead(1000))
            out += process.readAllStandardOutput();
        const QByteArray first = out.left(out.indexOf('\n'));
        if (first.startsWith("tcp: "))
            where = QString::fromUtf8(first.mid(5));
    }
    ~SimProcess() { kill(); }
    QString address() const { return where; }
    void kill()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    int terminate()
    {
        process.terminate();
        process.waitForFinished(10000);
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private:
    QProcess process;
    QByteArray out;
    QString where;
};

QJsonArray lastValues(const QByteArray &json, int read)
{
    const QList<QByteArray> objects = lines(json);
    if (objects.isEmpty())
        return {};
    return QJsonDocument::fromJson(objects.last()).object().value(QLatin1String("reads")).toArray().at(read).toObject()
        .value(QLatin1String("values")).toArray();
}

void expectLineFailure(const ToolRun &run, const char *says, const std::string &what)
{
    ASSERT_TRUE(run.finished) << what;
    EXPECT_EQ(run.exitCode, 1) << what << ": " << run.err.constData();
    // Status lines of the link may come first; the failure is one line of its own.
    QList<QByteArray> errors;
    for (const QByteArray &line : lines(run.err))
        if (line.startsWith("snpx poll: "))
            errors.append(line);
    ASSERT_EQ(errors.size(), 1) << what << ": " << run.err.constData();
    EXPECT_TRUE(errors.first().contains(says)) << what << ": " << errors.first().constData();
    EXPECT_TRUE(lines(run.err).constLast() == errors.first()) << what << ": " << run.err.constData();
}

// Runs a poll until it shows its first cycle, then `breakLine`; the poll must end by itself.
ToolRun pollUntilBroken(const QStringList &arguments, const std::function<void()> &breakLine)
{
    QProcess poll;
    poll.start(QStringLiteral(SNPX_TOOL_PATH), arguments);
    ToolRun run;
    QElapsedTimer clock;
    clock.start();
    while (!run.out.contains("cycle 1") && clock.elapsed() < startMs && poll.waitForReadyRead(1000))
        run.out += poll.readAllStandardOutput();
    if (!run.out.contains("cycle 1"))
        ADD_FAILURE() << "no first cycle: " << poll.readAllStandardError().constData();
    breakLine();
    run.finished = poll.waitForFinished(startMs);
    if (!run.finished) {
        poll.kill();
        poll.waitForFinished(5000);
    }
    run.exitCode = poll.exitStatus() == QProcess::NormalExit ? poll.exitCode() : -1;
    run.out += poll.readAllStandardOutput();
    run.err = poll.readAllStandardError();
    return run;
}

// After the first request, bytes without pause, for client after client.
void floodAfterRequest(int fd)
{
    ScriptedServer::readCount(fd, 1);
    ScriptedServer::flood(fd, QByteArray("\x55", 1));
}

} // namespace

// The simulator on its TCP port, polled over TCP: one client after another
// sees the same memory, and a write of 0xFFFF by one is read by the next.
TEST(NetworkTool, SimOnTcpPolledOverTcp)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("%R1=7,0xFFFF,0xFF00"), QStringLiteral("--preset"),
                    QStringLiteral("%M1=1,0,1")});
    ASSERT_FALSE(sim.address().isEmpty());
    const ToolRun first = runTool({QStringLiteral("poll"), QStringLiteral("--tcp"), sim.address(), QStringLiteral("--read"),
                                   QStringLiteral("%R1:3"), QStringLiteral("--read"), QStringLiteral("%M1:3"),
                                   QStringLiteral("--write"), QStringLiteral("%R9=0xFFFF"), QStringLiteral("--cycles"),
                                   QStringLiteral("2"), QStringLiteral("--json")});
    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_EQ(lastValues(first.out, 0), (QJsonArray{7, 65535, 65280}));
    EXPECT_EQ(lastValues(first.out, 1), (QJsonArray{1, 0, 1}));
    const ToolRun next = runTool({QStringLiteral("poll"), QStringLiteral("--tcp"), sim.address(), QStringLiteral("--read"),
                                  QStringLiteral("%R9"), QStringLiteral("--cycles"), QStringLiteral("1"), QStringLiteral("--json")});
    ASSERT_TRUE(next.finished);
    EXPECT_EQ(next.exitCode, 0) << next.err.constData();
    EXPECT_EQ(lastValues(next.out, 0), (QJsonArray{65535}));
    EXPECT_TRUE(next.err.contains("round trip")) << next.err.constData();
    EXPECT_EQ(sim.terminate(), 0);
}

// `snpx sim --tcp` keeps the timing it is given, as on a serial line: at 300 baud a paced reply
// takes over a second, an unpaced one comes at once, and a turnaround holds every reply back.
// The poll waits 700 ms for a reply and makes one attempt.
TEST(NetworkTool, SimOnTcpPacesAsToldAndKeepsItsTurnaround)
{
    struct Case { QStringList timing; int status; };
    const Case cases[] = {
        {{QStringLiteral("--no-pacing")}, 0},
        {{QStringLiteral("--no-pacing"), QStringLiteral("--turnaround"), QStringLiteral("1500")}, 1},
        {{}, 1},
    };
    for (const Case &c : cases) {
        const std::string what = c.timing.join(QLatin1Char(' ')).toStdString();
        SimProcess sim(QStringList{QStringLiteral("--baud"), QStringLiteral("300"), QStringLiteral("--preset"), QStringLiteral("%R1=7")}
                       + c.timing);
        ASSERT_FALSE(sim.address().isEmpty()) << what;
        const ToolRun run = runTool({QStringLiteral("poll"), QStringLiteral("--tcp"), sim.address(), QStringLiteral("--baud"),
                                     QStringLiteral("300"), QStringLiteral("--unpaced"), QStringLiteral("--timeout"), QStringLiteral("700"),
                                     QStringLiteral("--attempts"), QStringLiteral("1"), QStringLiteral("--read"), QStringLiteral("%R1"),
                                     QStringLiteral("--once"), QStringLiteral("--json")});
        ASSERT_TRUE(run.finished) << what;
        EXPECT_EQ(run.exitCode, c.status) << what << ": " << run.err.constData();
        if (c.status == 0) {
            EXPECT_EQ(lastValues(run.out, 0), (QJsonArray{7})) << what;
        }
    }
}

TEST(NetworkTool, LineThatDoesNotOpenGivesOneLineAndStatusOne)
{
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(freeLoopbackPort());
    PtyPlc plc;
    Ser2net telnetOnly(Ser2net::Mode::Telnet, plc.slave);
    ASSERT_TRUE(telnetOnly.running()) << telnetOnly.failure().toStdString();
    const struct { QStringList arguments; const char *says; } cases[] = {
        {{QStringLiteral("--tcp"), closed}, "connection refused"},
        {{QStringLiteral("--rfc2217"), closed}, "connection refused"},
        // Refused by the resolver without a question on the network.
        {{QStringLiteral("--tcp"), QStringLiteral("a..b:2000")}, "cannot resolve host 'a..b'"},
        // ser2net in telnet mode without RFC 2217 says DONT COM-PORT-OPTION.
        {{QStringLiteral("--rfc2217"), telnetOnly.address()}, "refuses COM-PORT-OPTION"},
    };
    for (const auto &c : cases) {
        const ToolRun run = runTool(QStringList{QStringLiteral("poll"), QStringLiteral("--cycles"), QStringLiteral("1")} + c.arguments);
        expectLineFailure(run, c.says, c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(NetworkTool, BadNetworkOptionsAreBadInput)
{
    const QList<QStringList> cases = {
        {QStringLiteral("--tcp"), QStringLiteral("nohostport")},
        {QStringLiteral("--tcp"), QStringLiteral("host:0")},
        {QStringLiteral("--tcp"), QStringLiteral("h:1"), QStringLiteral("--rfc2217"), QStringLiteral("h:1")},
        {QStringLiteral("--tcp"), QStringLiteral("h:1"), QStringLiteral("--port"), QStringLiteral("/dev/null")},
        {QStringLiteral("--rfc2217"), QStringLiteral("h:1"), QStringLiteral("--simulate")},
    };
    for (const QStringList &arguments : cases) {
        const ToolRun run = runTool(QStringList{QStringLiteral("poll")} + arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(lines(run.err).size(), 1) << run.err.constData();
    }
    const ToolRun sim = runTool({QStringLiteral("sim"), QStringLiteral("--tcp"), QStringLiteral("70000")});
    ASSERT_TRUE(sim.finished);
    EXPECT_EQ(sim.exitCode, 2) << sim.err.constData();
}

struct BreakCase {
    const char *name;
    Ser2net::Mode mode;
    const char *option;
};

void PrintTo(const BreakCase &c, std::ostream *os) { *os << c.name; }

class ServerGoneMidRun : public ::testing::TestWithParam<BreakCase> {};

// ser2net killed while the host polls through it: the poll ends by itself
// with status 1 and one line saying so.
TEST_P(ServerGoneMidRun, EndsThePollWithStatusOne)
{
    PtyPlc plc;
    Ser2net ser2net(GetParam().mode, plc.slave);
    ASSERT_TRUE(ser2net.running()) << ser2net.failure().toStdString();
    const ToolRun run = pollUntilBroken({QStringLiteral("poll"), QLatin1String(GetParam().option), ser2net.address(),
                                         QStringLiteral("--unpaced"), QStringLiteral("--read"), QStringLiteral("%R1:4")},
                                        [&] { ser2net.kill(); });
    expectLineFailure(run, "closed the connection", GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Ser2net, ServerGoneMidRun,
                         ::testing::Values(BreakCase{"Raw", Ser2net::Mode::Raw, "--tcp"},
                                           BreakCase{"Rfc2217", Ser2net::Mode::Rfc2217, "--rfc2217"}),
                         [](const ::testing::TestParamInfo<BreakCase> &info) { return std::string(info.param.name); });

TEST(NetworkTool, SimulatorGoneMidRunEndsThePoll)
{
    SimProcess sim({});
    ASSERT_FALSE(sim.address().isEmpty());
    const ToolRun run = pollUntilBroken({QStringLiteral("poll"), QStringLiteral("--tcp"), sim.address()}, [&] { sim.kill(); });
    expectLineFailure(run, "closed the connection", "sim --tcp");
}

// A peer that sends without pause fails the line: one line saying so and
// status 1, not a process that grows until it is killed.
TEST(NetworkTool, FloodingPeerEndsThePollAsABabblingLine)
{
    ScriptedServer peer(floodAfterRequest);
    const ToolRun run = runTool({QStringLiteral("poll"), QStringLiteral("--tcp"),
                                 QStringLiteral("127.0.0.1:%1").arg(peer.port()), QStringLiteral("--read"), QStringLiteral("%R1:4")});
    expectLineFailure(run, "sends without pause", "flooding peer");
}

// With --reconnect the flooding peer is reopened again and again; SIGINT
// still ends the run at once, with the figures and status 1.
TEST(NetworkTool, StopIsHonouredWhileAFloodingPeerIsReopened)
{
    ScriptedServer peer(floodAfterRequest, 1000);
    BackgroundTool poll({QStringLiteral("poll"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(peer.port()),
                      QStringLiteral("--read"), QStringLiteral("%R1:4"), QStringLiteral("--reconnect")});
    ASSERT_TRUE(poll.waitFor([](const QByteArray &, const QByteArray &err) {
        return err.count("sends without pause") >= 2;   // down, reopened, down again
    }));
    qint64 stopMs = 0;
    const ToolRun run = poll.stop(SIGINT, &stopMs);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    // Promised within 100 ms; generous for a loaded machine, far below any wait of the line's own.
    EXPECT_LT(stopMs, 2000);
    EXPECT_TRUE(run.out.contains("outages          ")) << run.out.constData();
}

class ServerRestartMidRun : public ::testing::TestWithParam<BreakCase> {};

// --reconnect through ser2net stopped and started again: the poll goes on,
// the values shown meanwhile are marked stale, the figures count the outage,
// and the run ends with the link up (status 0).
TEST_P(ServerRestartMidRun, PollReconnectsAndMarksTheValuesStale)
{
    PtyPlc plc;
    plc.plc.memory().setWord(MemR, 0, 4321);
    Ser2net ser2net(GetParam().mode, plc.slave);
    ASSERT_TRUE(ser2net.running()) << ser2net.failure().toStdString();
    BackgroundTool poll({QStringLiteral("poll"), QLatin1String(GetParam().option), ser2net.address(), QStringLiteral("--unpaced"), QStringLiteral("--read"),
                      QStringLiteral("%R1:4"), QStringLiteral("--reconnect"), QStringLiteral("--json")});
    ASSERT_TRUE(poll.waitFor([](const QByteArray &out, const QByteArray &) { return out.contains("\"stale\":false"); }));
    ser2net.kill();
    ASSERT_TRUE(poll.waitFor([](const QByteArray &out, const QByteArray &) { return out.contains("\"stale\":true"); }));
    ASSERT_TRUE(ser2net.restart()) << ser2net.failure().toStdString();
    ASSERT_TRUE(poll.waitFor([](const QByteArray &out, const QByteArray &) {
        return out.indexOf("\"stale\":false", out.indexOf("\"stale\":true")) >= 0;
    }));
    qint64 stopMs = 0;
    const ToolRun run = poll.stop(SIGINT, &stopMs);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(lastValues(run.out, 0).at(0).toInt(), 4321);
    EXPECT_TRUE(run.err.contains("line down: the server at")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("line up again after")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("outages          ")) << run.err.constData();
}

INSTANTIATE_TEST_SUITE_P(Ser2net, ServerRestartMidRun,
                         ::testing::Values(BreakCase{"Raw", Ser2net::Mode::Raw, "--tcp"},
                                           BreakCase{"Rfc2217", Ser2net::Mode::Rfc2217, "--rfc2217"}),
                         [](const ::testing::TestParamInfo<BreakCase> &info) { return std::string(info.param.name); });
