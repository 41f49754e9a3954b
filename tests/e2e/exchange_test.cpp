// The exchange record's vocabulary: how an exchange is judged from what the
// line did and what the driver said, and what the figures and the trace
// make of a record.
#include "exchangejson.h"
#include "exchangerecord.h"
#include "exchangetrace.h"
#include "framebytes.h"
#include "linediscipline.h"
#include "sessionstats.h"
#include "simwire.h"

#include <gtest/gtest.h>

namespace {

// The rows fix an order of precedence. A refused line wins over everything, then an empty reply,
// then a reply of the wrong length, and the driver's result decides only once the length fits. So
// result 201 with 10 of 24 bytes is WrongLength, and becomes AttachRejected only when all 24 came.
TEST(ExchangeOutcome, JudgedFromTheLineAndTheDriver)
{
    // received is a byte count, not the reply itself, and a replyLength of -1 accepts a reply of
    // any length, as in the row where 20 bytes are Good.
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
    // Every reply is the same byte repeated, so the rows differ in length, never in content. A bad
    // check is therefore known from the driver's result alone: 35 of 35 bytes without a good
    // result.
    for (const Case &c : cases)
        EXPECT_EQ(judgeExchange(c.sent, QByteArray(c.received, '\x1B'), c.replyLength, c.result), c.outcome) << c.name;
}

// Used by the figures test and the trace test alike. Both depend on its details: the five bytes
// must stay out of the sent total, the retrying result must count as one retry, and the error text
// must appear in the trace.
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
    // Counting adds to the same SessionStats, so the totals below cover both records. The two
    // lengths differ on purpose: 24 sent bytes can only be the good frame, where counting the
    // refused one as well would give 29.
    countExchange(&s, good);
    EXPECT_EQ(s.exchanges, 2u);
    EXPECT_EQ(s.notSent, 1u);
    EXPECT_EQ(s.bytesSent, 24u);
    EXPECT_EQ(s.bytesReceived, 35u);
    EXPECT_EQ(s.bytesDiscarded, 3u);
    // The retry comes from the refused record, whose result is ResultRetrying. A frame that never
    // left still uses up a try.
    EXPECT_EQ(s.retries, 1u);
    EXPECT_EQ(s.goodReplies, 1u);
}

TEST(ExchangeTrace, ShowsWhyAFrameWasNotSent)
{
    ExchangeTrace trace(false);
    const QStringList lines = trace.lines(notSent());
    // A record gives a request line and a reply line even when nothing was sent. The size is
    // asserted, not just expected, because at() on a shorter list would abort the test program.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).contains(QLatin1String("> ")) && lines.at(0).contains(QLatin1String("1B 58 00 00 00")))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(QLatin1String("[not sent: write failed: Input/output error]")))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QLatin1String("< ")) && lines.at(1).contains(QLatin1String("(nothing)")))
        << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QLatin1String("[not sent, result 0: retrying]"))) << lines.at(1).toStdString();
}

// Builds the record of a frame that did reach the line, so the outcome is judged with sent fixed
// to true. A refused frame cannot be made with it; that is what notSent() is for.
ExchangeRecord exchangeOf(const SendFrame &frame, const QByteArray &reply, int result)
{
    ExchangeRecord r;
    // The frame's buffer may be longer than what is transmitted, so the record keeps only the
    // first sendLength bytes.
    r.sent = frame.bytes.left(frame.sendLength);
    r.var = frame.var;
    r.replyLength = frame.replyLength;
    r.received = reply;
    r.result = result;
    r.outcome = judgeExchange(true, reply, frame.replyLength, result);
    return r;
}

// The frames of one short run as the driver builds them, each labelled by the
// line decoder, with the host's outcome beside the driver's code. The text
// message is labelled from the write that announced it.
TEST(ExchangeTrace, LabelsEveryFrameAndTellsSilenceFromRefusal)
{
    // fromHex skips the spaces, so the frames can be written byte by byte. The reply length is
    // given by hand because the decision between wrong length and bad reply rests on it.
    const auto frame = [](const char *hex, int replyLength) {
        SendFrame f;
        f.bytes = QByteArray::fromHex(hex);
        f.sendLength = f.bytes.size();
        f.replyLength = replyLength;
        return f;
    };
    const SendFrame attach = frame("1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 79", 24);
    const SendFrame read = frame("1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD", 35);
    // The target is stored low byte first and counted from zero: 0A 00 is 10, hence %R11, and 03
    // 00 is the three words. The 54 0E further on matches the data message below, which has 54 as
    // its second byte and is 14 bytes long.
    const SendFrame announce = frame("1B 58 00 00 00 00 00 00 00 00 02 08 0A 00 03 00 00 00 17 54 0E 00 00 DA", 15);
    const SendFrame data = frame("1B 54 01 00 02 00 03 00 17 00 00 00 00 49", 15);

    // frame is a reference, so the SendFrame objects above must outlive the steps.
    struct Step { const SendFrame &frame; QByteArray reply; int result; const char *request; const char *note; };
    // The first two steps send the same frame and get the same result 201; only the 24 bytes that
    // came turn "no reply" into "attach rejected". The cut read reply has 20 bytes where 35 are
    // due, so it is a wrong length before its contents matter.
    const Step steps[] = {
        {attach, QByteArray(), ResultAttachRejected, "attach", "[no reply, result 201: attach again]"},
        {attach, QByteArray(24, '\0'), ResultAttachRejected, "attach", "[attach rejected, result 201: attach again]"},
        {attach, SimWire::attachReply(), ResultGood, "attach", "[good, result 1]"},
        {read, QByteArray(), ResultLocalNoReplyBase + 1, "read %R1:10", "[no reply, result 41: given up]"},
        {read, SimWire::dataReply(QByteArray(20, '\1')).left(20), ResultRetrying, "read %R1:10",
         "[wrong length, result 0: retrying]"},
        {announce, SimWire::ackReply(), ResultGood, "write %R11:3", "[good, result 1]"},
        {data, SimWire::ackReply(), ResultGood, "write %R11:3 (data)", "[good, result 1]"},
    };
    // One trace serves all the steps because it has to remember the announcement: the data message
    // names no register itself. With a new trace for each step, or with data placed before
    // announce, the "write %R11:3 (data)" label would have nothing to come from.
    ExchangeTrace trace(false);
    for (const Step &step : steps) {
        const QStringList lines = trace.lines(exchangeOf(step.frame, step.reply, step.result));
        ASSERT_EQ(lines.size(), 2);
        // The space after the request closes the label, so that "read %R1:10" cannot be satisfied
        // by "read %R1:100".
        EXPECT_TRUE(lines.at(0).contains(QLatin1String("> ") + QLatin1String(step.request) + QLatin1Char(' ')))
            << lines.at(0).toStdString();
        EXPECT_TRUE(lines.at(0).contains(hexBytes(step.frame.bytes.left(4)))) << lines.at(0).toStdString();
        EXPECT_TRUE(lines.at(1).endsWith(QLatin1String(step.note))) << lines.at(1).toStdString();
    }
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
    // Chosen to lose its last digit: times are written to three decimals of a millisecond, so
    // 1.0004 comes back as 1.0.
    r.sendStartMs = 1.0004;
    r.sendEndMs = 2.5;
    // A negative start stands for no first byte seen, and has to survive the round trip as it is,
    // not be refused or turned into 0.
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

    // Walks the enum by number, so the outcomes must run from 0 without gaps and
    // exchangeOutcomeCount must grow with them. Two outcomes sharing a name would fail here, since
    // a name can lead back to only one of them.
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
        // Starts again from a valid object for each row, so the one changed key is the only
        // possible reason for the refusal. insert() replaces the value already there; the removal
        // that follows shows that the key is also required.
        QJsonObject o = exchangeJson(r);
        o.insert(QLatin1String(b.key), b.value);
        EXPECT_FALSE(exchangeFromJson(o, &back)) << b.name;
        o.remove(QLatin1String(b.key));
        EXPECT_FALSE(exchangeFromJson(o, &back)) << b.name << " missing";
    }
}

// The rules that keep a reply with its request, alone.
TEST(LineDiscipline, TheRulesOfAQuietLine)
{
    SessionOptions options;
    EXPECT_EQ(lateReplyWindowMs(options, 522), 522);   // by default the reply timeout
    options.lateReplyWindowMs = 80;
    EXPECT_EQ(lateReplyWindowMs(options, 522), 80);
    // Both results fit the larger of the window plus 1000 ms and four times the window: for 100 ms
    // that is 1100 against 400, for 600 ms it is 1600 against 2400.
    EXPECT_EQ(quietLimitMs(100), 1100);                 // at least the window and a second
    EXPECT_EQ(quietLimitMs(600), 2400);                 // four windows

    struct Case { double sendStart; double replyStart; double wire; bool early; };
    // The request has left at sendStart + wire, here 100 + 13.75 = 113.75. A reply starting at
    // exactly that moment belongs to the request; only an earlier one is stale. These values are
    // exact in binary, so the boundary row does not hang on rounding. A replyStart of -1 must be
    // ruled out first, or it would pass for a very early reply.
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
    // After any of these a late answer may still be on its way, and it would be taken for the
    // reply to the next request. That includes a rejected attach, although its reply came in full.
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

// Stale bytes are traced as a late reply with their bytes, and counted in the figures.
TEST(ExchangeTrace, ShowsLateRepliesDiscarded)
{
    ExchangeRecord r;
    r.sent = QByteArray::fromHex("1B5800000000000000000108310004000000170000000058");
    r.replyLength = 23;
    // The count and the kept bytes are separate: 300 were thrown away but only 256 are stored, and
    // the trace has to report both numbers.
    r.discarded = 300;
    r.discardedBytes = QByteArray(256, '\x07');
    r.quietWaitMs = 522.0;
    // Early bytes are kept apart from received, which stays empty, so the exchange remains a
    // NoReply although something was on the line.
    r.early = QByteArray::fromHex("1B52");
    r.outcome = ExchangeOutcome::NoReply;
    r.result = ResultRetrying;
    ExchangeTrace trace(false);
    const QStringList lines = trace.lines(r);
    // The usual request and reply lines, with the stale bytes in front and the early bytes behind,
    // in the order things happened.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.at(0).contains(QLatin1String("< late reply discarded"))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(QLatin1String(
        "[300 bytes before the request, in a quiet wait of 522.0 ms, the first 256 shown]"))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QLatin1String("> read %R50:4")));
    EXPECT_TRUE(lines.at(3).contains(QLatin1String("late reply discarded           1B 52")));
    EXPECT_TRUE(lines.at(3).endsWith(QLatin1String("[2 bytes that began before the request had left the wire]")))
        << lines.at(3).toStdString();

    SessionStats s;
    // Set after the trace lines were taken, so these two fields bear on the figures alone.
    r.extra = 1;
    r.attach = true;
    countExchange(&s, r);
    // Elapsed time is not added up by countExchange but set by the caller. One attach in 2000 ms
    // gives the 0.5 per second expected below.
    s.elapsedMs = 2000;
    // The 300 bytes from before the request plus the 2 early ones. Each group also counts as one
    // late reply, which makes two, while the extra reply has a figure of its own.
    EXPECT_EQ(s.bytesDiscarded, 302u);
    EXPECT_EQ(s.lateReplies, 2u);
    EXPECT_EQ(s.earlyReplies, 1u);
    EXPECT_EQ(s.extraReplies, 1u);
    EXPECT_EQ(s.quietWaits, 1u);
    const QStringList figures = formatFigures(s, LineSettings());
    EXPECT_TRUE(figures.contains(QStringLiteral("attaches         0 accepted of 1 sent (0.5 per second); no reply 1")))
        << figures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(figures.filter(QStringLiteral("late replies     2 discarded (1 began before")).size() == 1)
        << figures.join(QLatin1Char('\n')).toStdString();
}

} // namespace
