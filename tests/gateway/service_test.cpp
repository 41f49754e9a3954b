// `snpx gateway` as a service runs: killed, the broker's last will says it is
// offline; SIGTERM stops it cleanly with offline published; SIGHUP re-reads
// its config and restarts only the links that changed.
#include "gatewaybench.h"
#include "signalchild.h"

#include "snpxdriver.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// A void function because ASSERT_TRUE returns from the function it stands in. A failure here ends
// this helper, not the test that called it.
void signalTool(const QProcess &tool, int signal)
{
    ASSERT_TRUE(signalChild(tool.processId(), signal)) << "the tool is not running";
}

const QString gatewayStatus = QStringLiteral("plant/$status");

bool writeFile(const QString &path, const QByteArray &text)
{
    // Truncating matters when a shorter config replaces a longer one: no old lines may remain
    // after the new text.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool statusIs(const Received &r, const char *status, const char *reason = nullptr)
{
    // A payload that is not a JSON object gives an empty object, so it matches no status. The
    // reason need only contain the given text; null leaves it unchecked.
    const QJsonObject o = r.json();
    return o.value(QStringLiteral("status")) == QLatin1String(status)
        && (!reason || o.value(QStringLiteral("reason")).toString().contains(QLatin1String(reason)));
}

// The tool runs as a real child process against the bench's PLC, broker and subscriber, which live
// in the test's process. SetUp() only prepares the surroundings and the config; a test calls
// startTool() itself, so that it can also change the file first or run the tool in its own way.
class ServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(bench.startAround(&error)) << error.toStdString();
        // The config lies in the broker's temporary folder and is removed with it.
        configPath = bench.broker.dir() + QStringLiteral("/plant.toml");
        ASSERT_TRUE(writeFile(configPath, pressConfig(bench.plc.pty, bench.broker.port())));
    }
    void TearDown() override
    {
        // A test that failed half way leaves its tool running; it must be gone before the broker
        // and the PLC are.
        if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished(5000);
        }
    }
    void startTool(const QStringList &extra = {})
    {
        tool.setProcessChannelMode(QProcess::SeparateChannels);
        tool.start(QStringLiteral(SNPX_TOOL), QStringList{QStringLiteral("gateway"), configPath} + extra);
        ASSERT_TRUE(tool.waitForStarted(10000));
        // Two steps: the gateway's own status must be online first, then its link. Tests that
        // signal or kill the tool afterwards thus start from a gateway in full operation.
        ASSERT_TRUE(bench.subscriber->waitFor(gatewayStatus, [](const Received &r) { return statusIs(r, "online"); },
                                              gatewayWaitMs));
        ASSERT_TRUE(bench.waitOnline()) << toolLog().toStdString();
    }
    QString toolLog()
    {
        // Reading empties the process's buffer, so each piece is added to what came before.
        // Otherwise a line seen by one call would be missing from the next.
        log += QString::fromLocal8Bit(tool.readAllStandardError());
        return log;
    }
    bool waitEnded()
    {
        // The wait turns the event loop, through which QProcess also learns that its child has
        // ended.
        return waitUntil([&] { return tool.state() == QProcess::NotRunning; }, gatewayWaitMs);
    }

    GatewayBench bench;
    QString configPath;
    QProcess tool;
    QString log;
};

TEST_F(ServiceTest, AKilledGatewayIsSaidOfflineByItsLastWill)
{
    startTool();
    // Taken before the kill, so that only a status that arrives after this point can satisfy the
    // wait.
    const int mark = bench.subscriber->mark();
    // SIGKILL leaves the tool no chance to publish or to disconnect. What follows can come only
    // from the broker, which sends the will when the connection breaks.
    tool.kill();
    ASSERT_TRUE(bench.subscriber->waitFor(gatewayStatus, [](const Received &r) { return statusIs(r, "offline", "connection lost"); },
                                          gatewayWaitMs, mark));
    // And a subscriber that comes later still finds it so.
    TestClient late(QStringLiteral("late"));
    ASSERT_TRUE(late.connectTo(bench.broker.port(), gatewayStatus));
    // The broker sets the retained flag when it hands a stored message to a new subscription, so
    // this shows that the will itself was retained.
    ASSERT_TRUE(late.waitFor(gatewayStatus, [](const Received &r) { return r.retained && statusIs(r, "offline"); }, gatewayWaitMs));
}

TEST_F(ServiceTest, SigtermStopsCleanlyWithOfflinePublishedAndNoLastWill)
{
    startTool();
    const int mark = bench.subscriber->mark();
    signalTool(tool, SIGTERM);
    ASSERT_TRUE(waitEnded());
    // A process that simply died of SIGTERM would count as CrashExit here; NormalExit means the
    // tool handled the signal and returned by itself.
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << toolLog().toStdString();
    ASSERT_TRUE(bench.subscriber->waitFor(gatewayStatus, [](const Received &r) { return statusIs(r, "offline", "stopped"); },
                                          gatewayWaitMs, mark));
    ASSERT_TRUE(bench.subscriber->waitFor(QStringLiteral("plant/press/$status"),
                                          [](const Received &r) { return statusIs(r, "offline", "stopped"); }, gatewayWaitMs, mark));
    // The variable's topic must be marked as well, or its last value would still look current to a
    // subscriber.
    ASSERT_TRUE(bench.subscriber->waitFor(QStringLiteral("plant/press/speed"), [](const Received &r) {
        return r.json().value(QStringLiteral("quality")) == QLatin1String("stale");
    }, gatewayWaitMs, mark));
    // The broker sent no will: the last word on the gateway is its own.
    waitUntil([] { return false; }, 300);
    // Looked at only after 300 ms more of the event loop: a will on its way would by then have
    // replaced the "stopped" message as the last one.
    EXPECT_FALSE(statusIs(bench.subscriber->last(gatewayStatus), "offline", "connection lost"));
    EXPECT_TRUE(toolLog().contains(QLatin1String("info: stopped")));
}

TEST_F(ServiceTest, SighupReReadsTheConfigAndABadOneChangesNothing)
{
    startTool();
    // One more variable on the link: it is restarted and the new value published.
    QByteArray next = pressConfig(bench.plc.pty, bench.broker.port());
    // In TOML a [[link.variable]] belongs to the latest [[link]] above it. Put in just before
    // [mqtt], the new variable joins the press link.
    next.replace("[mqtt]", "[[link.variable]]\nname = \"extra\"\naddress = \"%R20\"\n\n[mqtt]");
    ASSERT_TRUE(writeFile(configPath, next));
    // Memory words count from 0 and addresses from 1, so %R20 is word 19. It is set before the
    // signal, so the first read already finds 4242.
    bench.plc.plc.memory().setWord(MemR, 19, 4242);
    signalTool(tool, SIGHUP);
    ASSERT_TRUE(bench.subscriber->waitFor(QStringLiteral("plant/press/extra"), [](const Received &r) {
        return r.json().value(QStringLiteral("value")).toDouble() == 4242;
    }, gatewayWaitMs)) << toolLog().toStdString();
    // The config has a single link and that one changed, hence none kept and one restarted.
    ASSERT_TRUE(waitUntil([&] { return toolLog().contains(QLatin1String("0 kept, 1 restarted")); }, gatewayWaitMs)) << log.toStdString();

    ASSERT_TRUE(writeFile(configPath, "[[link]]\nname = 3\n"));
    signalTool(tool, SIGHUP);
    ASSERT_TRUE(waitUntil([&] { return toolLog().contains(QLatin1String("config not re-read")); }, gatewayWaitMs)) << log.toStdString();
    // The refused file must leave the running gateway as it was, still able to answer SIGTERM with
    // exit code 0.
    EXPECT_EQ(tool.state(), QProcess::Running);
    signalTool(tool, SIGTERM);
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(tool.exitCode(), 0);
}

TEST_F(ServiceTest, ABadStartIsSaidWithExitStatus2AndNothingPublished)
{
    struct Case {
        QByteArray config;
        const char *error;
    };
    QByteArray noMqtt = pressConfig(bench.plc.pty, bench.broker.port());
    // Cuts the text from the section's header to its end.
    noMqtt.truncate(noMqtt.indexOf("[mqtt]"));
    QByteArray missingEnv = pressConfig(bench.plc.pty, bench.broker.port(),
                                        QStringLiteral("username = \"u\"\npassword-env = \"SNPX_TEST_NO_SUCH_VARIABLE\"\n"));
    // Each error text is matched as a part of what the tool prints. The 'bus' link stands first in
    // its file, so its message carries the position 1:1.
    const Case cases[] = {
        {noMqtt, "no [mqtt] section"},
        {missingEnv, "the environment has no SNPX_TEST_NO_SUCH_VARIABLE"},
        {pressConfig(bench.plc.pty, bench.broker.port(), QStringLiteral("password = \"x\"\n")), "unknown key 'password'"},
        {"[[link]]\nname = \"bus\"\nframing = \"byte-sum\"\nline.port = \"/nonexistent/bus\"\n[[link.plc]]\nstation = 2\n"
         "[[link.plc.variable]]\nname = \"v\"\naddress = \"%R1\"\n\n" + pressConfig(bench.plc.pty, bench.broker.port()),
         ":1:1: link 'bus' lists several PLCs on its line: the gateway serves one PLC per link"},
    };
    const int mark = bench.subscriber->mark();
    for (const Case &c : cases) {
        ASSERT_TRUE(writeFile(configPath, c.config));
        // A process for each case; the fixture's own tool is not started in this test.
        QProcess run;
        run.start(QStringLiteral(SNPX_TOOL), {QStringLiteral("gateway"), configPath});
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(run.readAllStandardError());
        EXPECT_TRUE(err.contains(QLatin1String(c.error))) << err.toStdString();
    }
    // The subscriber's count has not moved over all the runs, so none of them published anything
    // it would have received.
    EXPECT_EQ(bench.subscriber->mark(), mark);
}

// Two links in the test's process: the one whose settings changed is restarted, the other polls on untouched.
TEST(GatewayReload, RestartsOnlyTheLinksThatChanged)
{
    GatewayBench bench;
    QString error;
    ASSERT_TRUE(bench.startAround(&error)) << error.toStdString();
    SimulatedPlc oven;
    // A second simulated PLC on a pty of its own, so that each link can be followed apart from the
    // other.
    ASSERT_TRUE(startPacedPlc(&oven, &error)) << error.toStdString();
    oven.plc.memory().setWord(MemR, 0, 300);
    const QByteArray ovenLink = QStringLiteral("[[link]]\nname = \"oven\"\ntimeout-ms = 150\nline.port = \"%1\"\n"
                                               "[[link.variable]]\nname = \"temp\"\naddress = \"%R1\"\n\n")
                                    .arg(oven.pty).toUtf8();
    const QByteArray first = ovenLink + pressConfig(bench.plc.pty, bench.broker.port());
    ASSERT_TRUE(bench.startGateway(parsedConfig(first), &error)) << error.toStdString();
    ASSERT_TRUE(bench.waitOnline());
    ASSERT_TRUE(bench.subscriber->waitFor(QStringLiteral("plant/oven/temp"), [](const Received &) { return true; }, gatewayWaitMs));
    // Returns a copy, so figures taken before a reload can be compared with later ones. An unknown
    // name gives default figures.
    const auto figuresOf = [&](const char *name) {
        for (const LinkFigures &f : bench.gateway->linkFigures())
            if (f.name == QLatin1String(name))
                return f;
        return LinkFigures();
    };
    const LinkFigures ovenBefore = figuresOf("oven");
    QByteArray second = first;
    // Both links have timeout-ms = 150, but in the oven's it is followed by line.port. Including
    // the retries line in the pattern keeps the oven's text unchanged.
    second.replace("timeout-ms = 150\nretries = 1", "timeout-ms = 200\nretries = 1");   // the press link only
    bench.gateway->reload(parsedConfig(second));
    EXPECT_TRUE(bench.logLines.join(QLatin1Char('\n')).contains(QLatin1String("1 kept, 1 restarted, 0 added, 0 removed")))
        << bench.logLines.join(QLatin1Char('\n')).toStdString();
    const LinkFigures ovenAfter = figuresOf("oven");
    // An equal count shows that the oven's link did not attach to its PLC again.
    EXPECT_EQ(ovenAfter.attaches, ovenBefore.attaches);
    EXPECT_GE(ovenAfter.figures.readCycles, ovenBefore.figures.readCycles);   // the same link, counting on
    // The figures are read right after reload() returned. A restarted link counts from zero and
    // has had time for a few cycles at most.
    EXPECT_LT(figuresOf("press").figures.readCycles, 5u);                     // a new one
    ASSERT_TRUE(bench.waitOnline());

    // A link gone from the file: its retained topics are cleared.
    bench.gateway->reload(parsedConfig(pressConfig(bench.plc.pty, bench.broker.port())));
    // In MQTT an empty retained message removes the one stored for its topic. Subscribers still
    // receive it, which is what is waited for here.
    ASSERT_TRUE(bench.subscriber->waitFor(QStringLiteral("plant/oven/temp"), [](const Received &r) { return r.payload.isEmpty(); },
                                          gatewayWaitMs));
    EXPECT_EQ(bench.gateway->linkFigures().size(), 1);
}

} // namespace
