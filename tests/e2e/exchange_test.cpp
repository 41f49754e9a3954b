// The exchange record's vocabulary: how an exchange is judged from what the
// line did and what the driver said, and what the figures and the trace
// make of a record.
#include "exchangerecord.h"
#include "exchangetrace.h"
#include "sessionstats.h"

#include <gtest/gtest.h>

namespace {

TEST(ExchangeOutcome, JudgedFromTheLineAndTheDriver)
{
    struct Case { const char *name; bool sent; int received; int replyLength; int result; ExchangeOutcome outcome; };
    const Case cases[] = {
        {"line refused", false, 0, 35, ResultRetrying, ExchangeOutcome::NotSent},
        {"refused, given up", false, 0, 35, ResultLocalNoReplyBase + 1, ExchangeOutcome::NotSent},
        {"good", true, 35, 35, ResultGood, ExchangeOutcome::Good},
        {"good remote", true, 35, 35, ResultRemoteFirstGood, ExchangeOutcome::Good},
        {"good, any length", true, 20, -1, ResultGood, ExchangeOutcome::Good},
        {"silence", true, 0, 35, ResultRetrying, ExchangeOutcome::NoReply},
        {"silence, given up", true, 0, 35, ResultLocalNoReplyBase + 1, ExchangeOutcome::NoReply},
        {"short", true, 20, 35, ResultRetrying, ExchangeOutcome::WrongLength},
        {"long, given up", true, 36, 35, ResultLocalBadLengthBase + 1, ExchangeOutcome::WrongLength},
        {"bad check", true, 35, 35, ResultRetrying, ExchangeOutcome::BadReply},
        {"bad check, given up", true, 35, 35, ResultRemoteBadReplyBase + 1, ExchangeOutcome::BadReply},
        {"attach refused", true, 24, 24, ResultAttachRejected, ExchangeOutcome::AttachRejected},
    };
    for (const Case &c : cases)
        EXPECT_EQ(judgeExchange(c.sent, QByteArray(c.received, '\x1B'), c.replyLength, c.result), c.outcome) << c.name;
}

ExchangeRecord notSent()
{
    ExchangeRecord record;
    record.sent = QByteArray::fromHex("1B58000000");
    record.outcome = ExchangeOutcome::NotSent;
    record.result = ResultRetrying;
    record.error = QStringLiteral("write failed: Input/output error");
    return record;
}

TEST(ExchangeFigures, AFrameNotSentCountsNoBytesOnTheWire)
{
    SessionStats s;
    countExchange(&s, notSent());
    ExchangeRecord good;
    good.sent = QByteArray(24, 'x');
    good.received = QByteArray(35, 'y');
    good.discarded = 3;
    good.outcome = ExchangeOutcome::Good;
    good.result = ResultGood;
    countExchange(&s, good);
    EXPECT_EQ(s.exchanges, 2u);
    EXPECT_EQ(s.notSent, 1u);
    EXPECT_EQ(s.bytesSent, 24u);
    EXPECT_EQ(s.bytesReceived, 35u);
    EXPECT_EQ(s.bytesDiscarded, 3u);
    EXPECT_EQ(s.retries, 1u);
    EXPECT_EQ(s.goodReplies, 1u);
}

TEST(ExchangeTrace, ShowsWhyAFrameWasNotSent)
{
    const QStringList lines = traceLines(notSent());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).contains(QLatin1String("> 1B 58 00 00 00  [not sent: write failed: Input/output error]")))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QLatin1String("< (nothing)  [result 0 retrying]"))) << lines.at(1).toStdString();
}

} // namespace
