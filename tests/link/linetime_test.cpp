// Polling a simulated PLC that keeps line time: no exchange and no read
// cycle is ever shorter than its bytes take on the wire, and the unpaced
// simulator is what throughput work runs against.
#include "linkfixture.h"

#include <gtest/gtest.h>

namespace {

struct TimedExchange {
    double ms = 0;             // from the start of the transmit to the end of the reply
    int bytes = 0;             // both ways
    bool good = false;
};

struct PolledRun {
    QVector<TimedExchange> exchanges;
    SessionStats stats;
};

const QVector<AreaRange> demoScreen() { return {range("%R1:8"), range("%M1:16"), range("%AI1:4"), range("%Q1:8")}; }

// Polls the screen over the pty `slave` until `cycles` read cycles are done.
PolledRun pollCycles(const QString &slave, const LineSettings &line, quint64 cycles, bool paced = true)
{
    SessionOptions options;
    options.line.device = slave;
    options.line.settings = line;
    options.line.unpaced = !paced;
    options.replyTimeoutMs = 2000;   // a loaded machine must not turn a slow reply into a retry
    options.lateReplyWindowMs = 200; // no faults here: the start need not wait a whole timeout
    options.maxCycles = cycles;
    HostSession session(builtDriver().api(), options);
    QMutex mutex;
    PolledRun run;
    session.setExchangeObserver([&](const ExchangeRecord &r) {
        QMutexLocker lock(&mutex);
        run.exchanges.append({r.replyEndMs - r.sendStartMs, r.sent.size() + r.received.size(),
                              r.outcome == ExchangeOutcome::Good});
    });
    session.configure();
    session.setReadList(demoScreen());
    QString error;
    EXPECT_TRUE(session.start(&error)) << error.toStdString();
    quint64 done = 0;
    while (session.isRunning() && (done = session.waitForCycle(done, e2eWaitMs)) < cycles) {
    }
    session.stop();
    run.stats = session.stats();
    return run;
}

LineSettings lineAt(int baud)
{
    LineSettings line;
    line.baud = baud;
    return line;
}

TEST(LineTime, PacedExchangesAndCyclesAreNeverShorterThanTheirLineTime)
{
    ASSERT_TRUE(builtDriver().isLoaded());
    struct Case { int baud; int turnaroundMs; };
    const Case cases[] = {{19200, 0}, {115200, 0}, {115200, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.baud << " baud, turnaround " << c.turnaroundMs << " ms");
        const LineSettings line = lineAt(c.baud);
        PlcSimulator plc;
        SimServer server(&plc);
        QString slave;
        QString error;
        ASSERT_TRUE(server.openPty(&slave, &error)) << error.toStdString();
        server.setPacing(line);
        server.setTurnaroundMs(c.turnaroundMs);
        ASSERT_TRUE(server.start(&error)) << error.toStdString();

        const PolledRun run = pollCycles(slave, line, 3);
        ASSERT_EQ(run.stats.readCycles, 3u);
        ASSERT_GE(run.exchanges.size(), 13);   // the attach and four blocks a cycle
        for (const TimedExchange &e : run.exchanges) {
            EXPECT_TRUE(e.good);
            EXPECT_GE(e.ms, line.transferMs(quint64(e.bytes)) + c.turnaroundMs) << e.bytes << " bytes";
        }
        EXPECT_GE(run.stats.lastCycleMs, run.stats.lastCycleLineMs);
        EXPECT_GE(run.stats.cycleMsTotal, run.stats.cycleLineMsTotal);
    }
}

// At 300 baud a cycle of the screen takes over 5 s on the wire; unpaced, the
// whole run is over long before one cycle's line time.
TEST(LineTime, UnpacedSimulatorRepliesWithoutLineTime)
{
    ASSERT_TRUE(builtDriver().isLoaded());
    const LineSettings line = lineAt(300);
    PlcSimulator plc;
    SimServer server(&plc);
    QString slave;
    QString error;
    ASSERT_TRUE(server.openPty(&slave, &error)) << error.toStdString();
    server.setPacing(line);
    server.setPacingBaud(0);
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    const PolledRun run = pollCycles(slave, line, 3, false);
    server.stop();
    ASSERT_EQ(run.stats.readCycles, 3u);
    EXPECT_LT(run.stats.cycleMsTotal, run.stats.cycleLineMsTotal / 3);
}

} // namespace
