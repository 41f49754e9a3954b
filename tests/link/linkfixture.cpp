/*
 * Runs a host session against a simulated PLC over a pseudo-terminal and compares what the session
 * polled with the PLC's own memory. startLink() builds PLC, server and session in that order and
 * TearDown() removes them in reverse, as each relies on the one before. An observer on the session
 * fills a list that steps() reads under the same mutex. The wait helpers need a session to exist
 * and give up when it stops.
 */
#include "linkfixture.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

// `tried` is set before the load, so a failed load is reported once and not repeated; later
// callers get the same unloaded library, which SetUp() checks for.
DriverLibrary &builtDriver()
{
    static DriverLibrary library;
    static bool tried = false;
    if (!tried) {
        tried = true;
#ifdef SNPX_DRIVER_PATH
        QString error;
        if (!library.load(QStringLiteral(SNPX_DRIVER_PATH), &error))
            ADD_FAILURE() << error.toStdString();
#endif
    }
    return library;
}

// A fatal gtest assertion cannot stand in a function that returns a value, so a bad text marks the
// test failed and the caller still gets `out`.
AreaRange range(const char *text)
{
    AreaRange out;
    QString error;
    EXPECT_TRUE(parseAreaRange(QLatin1String(text), &out, &error)) << text << ": " << error.toStdString();
    return out;
}

AreaAssignment assignment(const char *text)
{
    AreaAssignment out;
    QString error;
    EXPECT_TRUE(parseAreaAssignment(QLatin1String(text), &out, &error)) << text << ": " << error.toStdString();
    return out;
}

// Gives a bit as 0 or 1, so that bit and word areas compare with polled values in the same way.
// `index` counts from 0.
quint16 memoryValue(PlcMemory &memory, int memType, int index)
{
    return isBitArea(memType) ? (memory.bit(memType, index) ? 1 : 0) : memory.word(memType, index);
}

SessionOptions LinkFixture::fastOptions()
{
    SessionOptions options;
    options.replyTimeoutMs = 150;
    options.lateReplyWindowMs = 150;   // also when a test lengthens the timeout
    options.retryLimit = 2;
    options.blockSize = 32;
    options.line.unpaced = true;       // the fixture's simulator replies at once
    return options;
}

// After a fatal failure here gtest skips the test body but still runs TearDown(), hence the null
// checks there.
void LinkFixture::SetUp()
{
    if (!builtDriver().isLoaded())
        GTEST_FAIL() << "the driver library did not load";
}

void LinkFixture::TearDown()
{
    if (session)
        session->stop();
    session.reset();
    if (server)
        server->stop();
    server.reset();
    plc.reset();
}

void LinkFixture::startLink(const SimOptions &sim, const SessionOptions &options, const QVector<AreaRange> &reads,
                            const QVector<AreaAssignment> &writes)
{
    plc = std::make_unique<PlcSimulator>(sim);
    server = std::make_unique<SimServer>(plc.get());
    QString slave;
    QString error;
    ASSERT_TRUE(server->openPty(&slave, &error)) << error.toStdString();
    // Late replies come well after the host has stopped waiting for them.
    server->setDelayMs(3 * options.replyTimeoutMs);
    ASSERT_TRUE(server->start(&error)) << error.toStdString();

    SessionOptions withLine = options;
    withLine.line.device = slave;
    startSession(withLine, reads, writes);
}

void LinkFixture::startSession(const SessionOptions &options, const QVector<AreaRange> &reads,
                               const QVector<AreaAssignment> &writes)
{
    QString error;
    session = std::make_unique<HostSession>(builtDriver().api(), options);
    // Set before start() so that no exchange is missed. Once 200000 steps are held, new ones are
    // dropped and the earliest kept.
    session->setExchangeObserver([this](const ExchangeRecord &record) {
        QMutexLocker lock(&stepMutex);
        if (recorded.size() < 200000)
            recorded.append({record.attach, record.result, record.outcome, record.error, record.var.text1});
    });
    session->configure();
    session->setReadList(reads);
    for (const AreaAssignment &w : writes)
        ASSERT_GT(session->queueWrite(w), 0) << "write to " << w.memType << "/" << w.address << " refused";
    ASSERT_TRUE(session->start(&error)) << error.toStdString();
}

bool LinkFixture::waitCycles(int more, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Counted from now: at 7 cycles with `more` as 3, the target is 10.
    const quint64 target = session->stats().readCycles + static_cast<quint64>(more);
    quint64 done = 0;
    while ((done = session->stats().readCycles) < target) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !session->isRunning())
            return false;
        // The wait gets only the time left, and the loop reads the count again, so an early return
        // or several cycles at once do no harm.
        session->waitForCycle(done, static_cast<int>(left));
    }
    return true;
}

bool LinkFixture::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock and the session, so one that already holds succeeds
    // even after a stop.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs || !session->isRunning())
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool LinkFixture::valuesMatchMemory(const QVector<AreaRange> &reads)
{
    for (const AreaRange &r : reads) {
        const QVector<quint16> polled = session->readValues(r);
        if (polled.size() != r.count)
            return false;
        for (int i = 0; i < r.count; ++i) {
            // Addresses count from 1 and memory from 0: item i of a range at address 5 is index 4
            // + i.
            if (polled.at(i) != memoryValue(plc->memory(), r.memType, r.address - 1 + i))
                return false;
        }
    }
    return true;
}

void LinkFixture::expectValuesMatchMemory(const QVector<AreaRange> &reads)
{
    for (const AreaRange &r : reads) {
        const QVector<quint16> polled = session->readValues(r);
        // Fatal, since at(i) below needs r.count values; the item checks are not, so each
        // differing address is reported.
        ASSERT_EQ(polled.size(), r.count) << areaName(r.memType).toStdString() << r.address;
        for (int i = 0; i < r.count; ++i) {
            EXPECT_EQ(polled.at(i), memoryValue(plc->memory(), r.memType, r.address - 1 + i))
                << areaName(r.memType).toStdString() << (r.address + i);
        }
    }
}

QVector<ResultStep> LinkFixture::steps()
{
    QMutexLocker lock(&stepMutex);
    // The copy is made under the lock, so the caller can walk it while the session goes on
    // recording.
    return recorded;
}
