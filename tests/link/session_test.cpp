// The session as its users see it: the state it reports, what the exchange
// record says when the line fails under it, and the host texts its read
// plan hands the driver.
#include "linkfixture.h"

#include "driverrecords.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

namespace {

using SessionTest = LinkFixture;

TEST_F(SessionTest, StateFollowsTheRunFromAttachToStop)
{
    startLink(SimOptions(), fastOptions(), {range("%R1:4")});
    ASSERT_TRUE(waitCycles(1));
    EXPECT_EQ(session->state(), SessionState::Polling);
    EXPECT_TRUE(session->isRunning());
    session->stop();
    EXPECT_EQ(session->state(), SessionState::Stopped);
    EXPECT_FALSE(session->isRunning());
    EXPECT_TRUE(session->fatalError().isEmpty());
    const QVector<ResultStep> all = steps();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(all.first().attach);
    EXPECT_EQ(all.first().outcome, ExchangeOutcome::Good);
}

TEST(Session, LineThatDoesNotOpenFailsTheStart)
{
    ASSERT_TRUE(builtDriver().isLoaded());
    SessionOptions options;
    options.line.device = QStringLiteral("/nonexistent/ttyS99");
    HostSession session(builtDriver().api(), options);
    session.configure();
    EXPECT_EQ(session.state(), SessionState::Idle);
    QString error;
    EXPECT_FALSE(session.start(&error));
    EXPECT_TRUE(error.contains(QLatin1String("/nonexistent/ttyS99"))) << error.toStdString();
    EXPECT_EQ(session.state(), SessionState::Failed);
    EXPECT_EQ(session.stats().exchanges, 0u);
}

// The PLC's end of the line goes away while the host polls: the frame that
// can no longer go out is "not sent", with the line's reason, and neither a
// missing reply nor bytes on the wire; the session ends failed.
TEST_F(SessionTest, FrameTheLineRefusesIsNotSentNotUnanswered)
{
    SessionOptions options = fastOptions();
    // The hang-up comes in the pause after a cycle, between two exchanges.
    options.intervalMs = 1000;
    startLink(SimOptions(), options, {range("%R1:4")});
    ASSERT_TRUE(waitCycles(1));
    server.reset();   // closes the pseudo-terminal's master: the host's end hangs up
    ASSERT_TRUE(session->waitUntilStopped(e2eWaitMs));
    EXPECT_EQ(session->state(), SessionState::Failed);
    EXPECT_FALSE(session->fatalError().isEmpty());

    const QVector<ResultStep> all = steps();
    ASSERT_FALSE(all.isEmpty());
    const ResultStep &last = all.constLast();
    EXPECT_EQ(last.outcome, ExchangeOutcome::NotSent);
    EXPECT_FALSE(last.error.isEmpty());
    const SessionStats s = session->stats();
    EXPECT_GE(s.notSent, 1u);
    quint64 sentFrames = 0;
    for (const ResultStep &step : all)
        sentFrames += step.outcome != ExchangeOutcome::NotSent;
    EXPECT_EQ(s.exchanges - s.notSent, sentFrames);
    EXPECT_TRUE(formatFigures(s, LineSettings()).join(QLatin1Char('\n')).contains(QLatin1String("not sent")));
}

// The host text of a screen variable is the range as the user writes it,
// the same in the session's plan as in `snpx plan`.
TEST_F(SessionTest, ReadFramesCarryTheVariableAsWritten)
{
    startLink(SimOptions(), fastOptions(), {range("%R5"), range("%M1:16")});
    ASSERT_TRUE(waitCycles(2));
    session->stop();
    QSet<QString> texts;
    for (const ResultStep &step : steps()) {
        if (!step.attach)
            texts.insert(step.text1);
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("%R5")));
    EXPECT_TRUE(texts.contains(QStringLiteral("%M1:16")));
    EXPECT_FALSE(texts.contains(QStringLiteral("%R5:1")));
}

TEST(DriverRecords, ReadItemsDescribeTheRange)
{
    struct Case { const char *range; int memType; const char *address; const char *text1; int count; };
    const Case cases[] = {
        {"%R5", MemR, "5", "%R5", 1},
        {"%R1:10", MemR, "1", "%R1:10", 10},
        {"%M9:16", MemM, "9", "%M9:16", 16},
        {"%AI10001", MemAI, "10001", "%AI10001", 1},
    };
    for (const Case &c : cases) {
        const ReadItem item = readItem(range(c.range));
        EXPECT_EQ(item.memType, c.memType) << c.range;
        EXPECT_EQ(item.addressText, QLatin1String(c.address)) << c.range;
        EXPECT_EQ(item.text1, QLatin1String(c.text1)) << c.range;
        EXPECT_EQ(item.count, c.count) << c.range;
    }
}

} // namespace
