// Each fault of the line leads to what the driver promises: result 0 while a
// frame is repeated, the give-up code of the fault after the retry allowance,
// a new attach after every give-up (none on a byte-sum link), and full
// recovery once the faults stop.
#include "linkfixture.h"

#include <gtest/gtest.h>

namespace {

struct FaultCase {
    const char *name;
    FaultRates rates;
    int expectedCode;        // k is 0: the host's requests carry hostId0 0
    bool sumFraming;
    int pacingBaud = 0;      // 0: replies at once
};

FaultRates only(double FaultRates::*kind, double rate)
{
    FaultRates rates;
    rates.*kind = rate;
    return rates;
}

const FaultCase faultCases[] = {
    {"Drop", only(&FaultRates::drop, 0.35), 41, false},
    {"Delay", only(&FaultRates::delay, 0.35), 41, false},
    {"Truncate", only(&FaultRates::truncate, 0.35), 71, false},
    {"Append", only(&FaultRates::append, 0.35), 71, false},
    {"Corrupt", only(&FaultRates::corrupt, 0.35), 11, false},
    // Give-ups (from dropped replies) force the new attaches that get rejected.
    {"RejectAttach", [] { FaultRates r = only(&FaultRates::rejectAttach, 0.6); r.drop = 0.3; return r; }(),
     ResultAttachRejected, false},
    {"DropOnByteSumLink", only(&FaultRates::drop, 0.35), 41, true},
    {"CorruptOnByteSumLink", only(&FaultRates::corrupt, 0.35), 11, true},
};

// Exchanges that take their line time, on a line the host knows to be paced:
// a late reply comes while the host waits for a quiet line before its next
// request, or begins too early to answer it, and is thrown away; the frame
// it answered has timed out.
const FaultCase pacedFaultCases[] = {
    {"Delay", only(&FaultRates::delay, 0.35), 41, false, 19200},
};

void PrintTo(const FaultCase &c, std::ostream *out) { *out << c.name; }

bool isGood(int code) { return code == ResultGood || code == ResultRemoteFirstGood; }

// Refused attaches are not give-ups: the figures count them by what came back.
quint64 seen(const SessionStats &s, int code)
{
    return code == ResultAttachRejected ? s.attachCount(ExchangeOutcome::AttachRejected) : s.failureCount(code);
}

} // namespace

class FaultTest : public LinkFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, RetriesGivesUpReattachesAndRecovers)
{
    const FaultCase &c = GetParam();
    const QVector<AreaRange> reads = {range("%R1:8"), range("%M1:16")};
    SimOptions sim;
    sim.sumFraming = c.sumFraming;
    sim.seed = 99;
    sim.faults = c.rates;
    SessionOptions options = fastOptions();
    options.sumFraming = c.sumFraming;
    if (c.pacingBaud > 0) {
        options.line.settings.baud = c.pacingBaud;
        options.line.unpaced = false;
    }
    startLink(sim, options, reads);
    server->setPacingBaud(c.pacingBaud);

    ASSERT_TRUE(waitUntil([&] {
        const SessionStats s = session->stats();
        const bool attached = c.sumFraming || s.attaches >= 2;
        return seen(s, c.expectedCode) >= 2 && attached && s.readCycles >= 1;
    })) << "no code " << c.expectedCode << " seen; " << formatFigures(session->stats(), options.line.settings).join(QLatin1String("; ")).toStdString();

    // Stop the faults and let late replies drain, then change the memory:
    // the polled values must follow.
    SimOptions clean;
    clean.sumFraming = c.sumFraming;
    plc->setOptions(clean);
    ASSERT_TRUE(waitCycles(3)) << formatFigures(session->stats(), options.line.settings).join(QLatin1String("; ")).toStdString();
    plc->memory().setWord(MemR, 3, 0x4321);
    plc->memory().setBit(MemM, 12, !plc->memory().bit(MemM, 12));
    ASSERT_TRUE(waitUntil([&] { return valuesMatchMemory(reads); }));
    ASSERT_TRUE(waitCycles(2));
    session->stop();

    // Replay the results in order: every give-up follows exactly retryLimit
    // repeats since the previous one, and the next frame is a new attach.
    const QVector<ResultStep> all = steps();
    int retriesSinceGiveUp = 0;
    int giveUps = 0;
    for (int i = 0; i < all.size(); ++i) {
        const ResultStep &step = all.at(i);
        if (step.outcome == ExchangeOutcome::Abandoned)
            continue;   // on the line when the session stopped
        if (step.result == ResultAttachRejected) {
            EXPECT_TRUE(step.attach) << "step " << i;
            continue;
        }
        if (isGood(step.result))
            continue;
        if (step.result == ResultRetrying) {
            EXPECT_FALSE(step.attach) << "an attach is never repeated, step " << i;
            ++retriesSinceGiveUp;
            continue;
        }
        ++giveUps;
        EXPECT_EQ(retriesSinceGiveUp, options.retryLimit) << "give-up at step " << i;
        retriesSinceGiveUp = 0;
        if (i + 1 < all.size()) {
            EXPECT_EQ(all.at(i + 1).attach, !c.sumFraming) << "after the give-up at step " << i;
        }
    }
    const SessionStats s = session->stats();
    EXPECT_GT(giveUps, 0);
    EXPECT_GT(s.retries, 0u);
    if (c.expectedCode == ResultAttachRejected) {
        EXPECT_GT(s.attachAttempts, s.attaches);
    }
    if (c.sumFraming) {
        EXPECT_EQ(s.attachAttempts, 0u);
    }
    // Delayed replies come back late: thrown away before a later request, or
    // collected with a later one's reply, which then has another length or is bad.
    if (c.rates.delay > 0) {
        EXPECT_GT(s.lateReplies + s.count(ExchangeOutcome::WrongLength) + s.count(ExchangeOutcome::BadReply), 0u)
            << "no late reply came";
    }
    // On a paced line none is ever taken for a later frame's answer: a cycle would then beat its line time.
    if (c.pacingBaud > 0) {
        EXPECT_EQ(s.fastCycles, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultTest, ::testing::ValuesIn(faultCases),
                         [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(PacedKinds, FaultTest, ::testing::ValuesIn(pacedFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });
