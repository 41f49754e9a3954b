// Never a stale reply: a paced simulated PLC on a real pty, every fault kind
// at 5 to 20 %, and blocks of one reply length holding different values. A
// reply carries no address, so a late or surplus reply taken as the answer
// would put one block's values at another's address. The simulator's own
// fault counters are the oracle: each fault costs one failed exchange, no
// chain of shifted replies follows it, and no cycle beats its line time.
#include "linkfixture.h"

#include "linediscipline.h"

#include <QtCore/QElapsedTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Fast enough that a case takes seconds; the reply timeout is generous for a loaded machine.
constexpr int testBaud = 115200;
constexpr int timeoutMs = 200;

LineSettings testLine()
{
    LineSettings line;
    line.baud = testBaud;
    return line;
}

FaultRates only(double FaultRates::*kind, double rate)
{
    FaultRates rates;
    rates.*kind = rate;
    return rates;
}

struct StaleCase {
    const char *name;
    FaultRates rates;
    int retries;
    int cycles;
};

void PrintTo(const StaleCase &c, std::ostream *out) { *out << c.name; }

const StaleCase staleCases[] = {
    {"Drop", only(&FaultRates::drop, 0.15), 2, 30},
    {"Corrupt", only(&FaultRates::corrupt, 0.15), 2, 30},
    {"Truncate", only(&FaultRates::truncate, 0.15), 2, 30},
    {"Append", only(&FaultRates::append, 0.2), 2, 30},
    {"DelayBeyondTheTimeout", only(&FaultRates::delay, 0.2), 2, 30},
    // Without retries every drop is a give-up, and each give-up a new attach to reject.
    {"RejectAttach", [] { FaultRates r = only(&FaultRates::rejectAttach, 0.2); r.drop = 0.1; return r; }(), 0, 30},
    {"Soak", [] {
         FaultRates r;
         r.drop = r.corrupt = r.truncate = r.append = r.delay = 0.05;
         r.rejectAttach = 0.2;
         return r;
     }(), 2, 40},
};

// Four words of `value` as they stand in a reply.
QByteArray blockPattern(quint16 value)
{
    QByteArray word;
    word.append(static_cast<char>(value & 0xFF)).append(static_cast<char>(value >> 8));
    return word.repeated(4);
}

struct Block {
    const char *text;
    int address;     // of %R, counting from 1
    quint16 value;
};
const Block blocks[] = {{"%R1:4", 1, 7}, {"%R50:4", 50, 9}};

struct Seen {
    bool attach = false;
    int address = 0;
    ExchangeOutcome outcome = ExchangeOutcome::NotSent;
    QByteArray received;
    double quietWaitMs = -1;
};

class StaleReply : public LinkFixture {
protected:
    void startPaced(const SimOptions &sim, SessionOptions options, int turnaroundMs = 0)
    {
        plc = std::make_unique<PlcSimulator>(sim);
        for (const Block &b : blocks) {
            for (int i = 0; i < 4; ++i)
                plc->memory().setWord(MemR, b.address - 1 + i, b.value);
        }
        server = std::make_unique<SimServer>(plc.get());
        QString error;
        ASSERT_TRUE(server->openPty(&slave, &error)) << error.toStdString();
        options.line.device = slave;
        server->setPacing(testLine());
        server->setTurnaroundMs(turnaroundMs);
        // Past the reply timeout, inside the late-reply window that follows it.
        server->setDelayMs(timeoutMs + lateReplyWindowMs(options, timeoutMs) / 2);
        ASSERT_TRUE(server->start(&error)) << error.toStdString();

        session = std::make_unique<HostSession>(builtDriver().api(), options);
        session->setExchangeObserver([this](const ExchangeRecord &r) {
            QMutexLocker lock(&seenMutex);
            seen.append({r.attach, r.var.address + 1, r.outcome, r.received, r.quietWaitMs});
        });
        session->configure();
        QVector<AreaRange> reads;
        for (const Block &b : blocks)
            reads.append(range(b.text));
        session->setReadList(reads);
        ASSERT_TRUE(session->start(&error)) << error.toStdString();
    }

    static SessionOptions pacedOptions()
    {
        SessionOptions options;
        options.line.settings = testLine();
        options.replyTimeoutMs = timeoutMs;
        return options;
    }

    // Every cycle shown holds each block's own values; false once one does not.
    bool pollShowingOwnValues(quint64 cycles)
    {
        quint64 done = 0;
        while (session->isRunning() && done < cycles) {
            done = session->waitForCycle(done, e2eWaitMs);
            for (const Block &b : blocks) {
                const QVector<quint16> values = session->readValues(range(b.text));
                if (values != QVector<quint16>(4, b.value) && done > 0) {
                    ADD_FAILURE() << "cycle " << done << ": " << b.text << " shows " << values.value(0);
                    return false;
                }
            }
        }
        return done >= cycles;
    }

    QVector<Seen> record()
    {
        QMutexLocker lock(&seenMutex);
        return seen;
    }

    QString slave;
    QMutex seenMutex;
    QVector<Seen> seen;
};

class StaleReplyFaults : public StaleReply, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleReplyFaults, NoBlockShowsAnothersValuesAndEachFaultCostsOneExchange)
{
    const StaleCase &c = GetParam();
    SimOptions sim;
    sim.seed = 16;
    sim.faults = c.rates;
    SessionOptions options = pacedOptions();
    options.retryLimit = c.retries;
    options.maxCycles = static_cast<quint64>(c.cycles);
    startPaced(sim, options);
    EXPECT_TRUE(pollShowingOwnValues(options.maxCycles));
    session->stop();

    // Every reply the driver took carried its own block's values.
    const QVector<Seen> all = record();
    for (int i = 0; i < all.size(); ++i) {
        const Seen &s = all.at(i);
        if (s.attach || s.outcome != ExchangeOutcome::Good)
            continue;
        for (const Block &b : blocks) {
            EXPECT_EQ(s.received.contains(blockPattern(b.value)), s.address == b.address)
                << "exchange " << i << " for %R" << s.address << ": " << s.received.toHex(' ').constData();
        }
    }
    // After a failed attach the next one waited for the quiet window.
    const int windowMs = lateReplyWindowMs(options, timeoutMs);
    for (int i = 1; i < all.size(); ++i) {
        if (all.at(i).attach && all.at(i - 1).outcome != ExchangeOutcome::Good) {
            EXPECT_GE(all.at(i).quietWaitMs, windowMs - 1) << "attach at exchange " << i;
        }
    }

    const SessionStats s = session->stats();
    const SimStats oracle = plc->stats();
    EXPECT_EQ(s.fastCycles, 0u);
    EXPECT_EQ(oracle.badRequests, 0u);
    EXPECT_GE(oracle.faults, 3u) << "too few faults to tell anything";
    // One failed exchange per fault: a slow reply on a loaded machine may add one or two,
    // an appended byte that comes only after the end-of-reply gap costs none.
    const quint64 failed = s.withoutGoodReply();
    const quint64 appended = oracle.faultsByKind[FaultInjector::Append];
    EXPECT_LE(failed, oracle.faults + 2) << "a chain of failures behind the faults";
    EXPECT_GE(failed + appended, oracle.faults) << "a fault went unnoticed";
    const quint64 delayed = oracle.faultsByKind[FaultInjector::Delay];
    EXPECT_GE(s.lateReplies + 1, delayed) << "late replies not discarded";
}

INSTANTIATE_TEST_SUITE_P(Kinds, StaleReplyFaults, ::testing::ValuesIn(staleCases),
                         [](const ::testing::TestParamInfo<StaleCase> &info) { return std::string(info.param.name); });

// A poll stopped while its request was out leaves the reply on its way: the
// next run must empty the line before its first request, not read that reply.
TEST_F(StaleReply, ARunAfterAStoppedOneBeginsClean)
{
    SessionOptions options = pacedOptions();
    options.lateReplyWindowMs = 1000;   // the start's quiet: long enough to see the old reply come
    options.maxCycles = 3;
    startPaced(SimOptions(), options, 100);
    // The stopped run's last request, %R50:4, as it went out; its reply comes 100 ms later.
    const int old = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(old, 0);
    const QByteArray request = QByteArray::fromHex("1B5800000000000000000108310004000000170000000058");
    ASSERT_EQ(::write(old, request.constData(), size_t(request.size())), request.size());
    ::close(old);
    EXPECT_TRUE(pollShowingOwnValues(options.maxCycles));
    session->stop();

    const QVector<Seen> all = record();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(all.first().attach);
    EXPECT_EQ(all.first().outcome, ExchangeOutcome::Good) << "the first attach read the old reply";
    const SessionStats s = session->stats();
    EXPECT_EQ(s.attachAttempts, 1u);
    EXPECT_EQ(s.withoutGoodReply(), 0u);
    EXPECT_GE(s.lateReplies, 1u);
    EXPECT_GE(s.bytesDiscarded, 23u);   // the old %R50:4 reply
}

} // namespace
