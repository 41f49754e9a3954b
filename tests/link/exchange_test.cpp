// The exchange record's vocabulary: how an exchange is judged from what the
// line did and what the driver said, what the figures make of a record, and
// the rules that keep a reply with its request.
#include "exchangejson.h"
#include "exchangerecord.h"
#include "exchangerecords.h"
#include "linediscipline.h"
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
        // The driver reports every failed attach as 201; what came tells them apart.
        {"attach unanswered", true, 0, 24, ResultAttachRejected, ExchangeOutcome::NoReply},
        {"attach answered short", true, 10, 24, ResultAttachRejected, ExchangeOutcome::WrongLength},
    };
    for (const Case &c : cases)
        EXPECT_EQ(judgeExchange(c.sent, QByteArray(c.received, '\x1B'), c.replyLength, c.result), c.outcome) << c.name;
}

TEST(ExchangeFigures, AFrameNotSentCountsNoBytesOnTheWire)
{
    SessionStats s;
    countExchange(&s, notSentRecord());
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

// The rules that keep a reply with its request, alone.
TEST(LineDiscipline, TheRulesOfAQuietLine)
{
    SessionOptions options;
    EXPECT_EQ(lateReplyWindowMs(options, 522), 522);   // by default the reply timeout
    options.lateReplyWindowMs = 80;
    EXPECT_EQ(lateReplyWindowMs(options, 522), 80);
    EXPECT_EQ(quietLimitMs(100), 1100);                 // at least the window and a second
    EXPECT_EQ(quietLimitMs(600), 2400);                 // four windows

    struct Case { double sendStart; double replyStart; double wire; bool early; };
    const Case cases[] = {
        {100, -1, 13.75, false},      // nothing came
        {100, 100, 13.75, true},      // bytes there as the request left
        {100, 113.7, 13.75, true},    // before its last byte was on the wire
        {100, 113.75, 13.75, false},  // the PLC answered at once
        {100, 150, 13.75, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(beganBeforeRequestLeft(c.sendStart, c.replyStart, c.wire), c.early) << c.replyStart;

    ExchangeRecord record;
    for (const ExchangeOutcome o : {ExchangeOutcome::NotSent, ExchangeOutcome::NoReply, ExchangeOutcome::BadReply,
                                    ExchangeOutcome::WrongLength, ExchangeOutcome::AttachRejected}) {
        record.outcome = o;
        EXPECT_TRUE(wantsQuietAfter(record)) << outcomeName(o).toStdString();
    }
    record.outcome = ExchangeOutcome::Good;
    EXPECT_FALSE(wantsQuietAfter(record));
    record.outcome = ExchangeOutcome::Abandoned;
    EXPECT_FALSE(wantsQuietAfter(record));
}

// The poll log's exchange lines: what goes out comes back, and a line of any other shape is refused.
TEST(ExchangeJson, ReadsBackWhatItWritesAndRefusesOtherShapes)
{
    ExchangeRecord r;
    r.sent = QByteArray::fromHex("1B5800FF");
    r.received = QByteArray::fromHex("1B52");
    r.attach = true;
    r.replyLength = 24;
    r.discarded = 3;
    r.sendStartMs = 1.0004;
    r.sendEndMs = 2.5;
    r.replyStartMs = -1;
    r.replyEndMs = 530.25;
    r.outcome = ExchangeOutcome::WrongLength;
    r.result = ResultRetrying;
    ExchangeRecord back;
    ASSERT_TRUE(exchangeFromJson(exchangeJson(r), &back));
    EXPECT_EQ(back.sent, r.sent);
    EXPECT_EQ(back.received, r.received);
    EXPECT_TRUE(back.attach);
    EXPECT_EQ(back.replyLength, 24);
    EXPECT_EQ(back.discarded, 3);
    EXPECT_DOUBLE_EQ(back.sendStartMs, 1.0);   // to the microsecond
    EXPECT_DOUBLE_EQ(back.replyStartMs, -1);
    EXPECT_DOUBLE_EQ(back.replyEndMs, 530.25);
    EXPECT_EQ(back.outcome, ExchangeOutcome::WrongLength);
    EXPECT_EQ(back.result, ResultRetrying);

    for (int i = 0; i < exchangeOutcomeCount; ++i) {
        ExchangeOutcome o = ExchangeOutcome::Good;
        ASSERT_TRUE(outcomeFromName(outcomeName(static_cast<ExchangeOutcome>(i)), &o));
        EXPECT_EQ(static_cast<int>(o), i);
    }
    struct Bad { const char *name; const char *key; QJsonValue value; };
    const Bad bad[] = {
        {"odd hex", "sent", QStringLiteral("1B5")},
        {"not hex", "received", QStringLiteral("zz")},
        {"number as text", "sendEndMs", QStringLiteral("2.5")},
        {"unknown outcome", "outcome", QStringLiteral("fine")},
        {"attach as number", "attach", 1},
        {"huge result", "result", 1e300},
    };
    for (const Bad &b : bad) {
        QJsonObject o = exchangeJson(r);
        o.insert(QLatin1String(b.key), b.value);
        EXPECT_FALSE(exchangeFromJson(o, &back)) << b.name;
        o.remove(QLatin1String(b.key));
        EXPECT_FALSE(exchangeFromJson(o, &back)) << b.name << " missing";
    }
}

} // namespace
