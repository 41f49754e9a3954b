// The trace of an exchange record: every frame labelled by the line decoder,
// the host's outcome beside the driver's code, and why a frame was not sent
// or a reply discarded.
#include "exchangerecords.h"
#include "exchangetrace.h"
#include "framebytes.h"
#include "sessionstats.h"
#include "simwire.h"

#include <gtest/gtest.h>

namespace {

// A frame that never went out is still traced with its bytes, followed by the reason. The reply
// line is kept too, showing "(nothing)", so the exchange has its usual two lines.
TEST(ExchangeTrace, ShowsWhyAFrameWasNotSent)
{
    ExchangeTrace trace(false);
    const QStringList lines = trace.lines(notSentRecord());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).contains(QLatin1String("> ")) && lines.at(0).contains(QLatin1String("1B 58 00 00 00")))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(QLatin1String("[not sent: write failed: Input/output error]")))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QLatin1String("< ")) && lines.at(1).contains(QLatin1String("(nothing)")))
        << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QLatin1String("[not sent, result 0: retrying]"))) << lines.at(1).toStdString();
}

// Builds the record of one exchange from a frame, the reply and the driver's result. The outcome
// is not set by hand but judged from the reply, the expected length and the result, so the test
// covers that judgement along with the trace.
ExchangeRecord exchangeOf(const SendFrame &frame, const QByteArray &reply, int result)
{
    ExchangeRecord r;
    // Only the first sendLength bytes count as sent, whatever else the frame's buffer holds.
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
    const auto frame = [](const char *hex, int replyLength) {
        SendFrame f;
        f.bytes = QByteArray::fromHex(hex);
        f.sendLength = f.bytes.size();
        f.replyLength = replyLength;
        return f;
    };
    const SendFrame attach = frame("1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 79", 24);
    // The expected 35 bytes are 20 for ten words and 15 around them; 15 is also the whole length
    // of the acknowledgements expected below.
    const SendFrame read = frame("1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD", 35);
    const SendFrame announce = frame("1B 58 00 00 00 00 00 00 00 00 02 08 0A 00 03 00 00 00 17 54 0E 00 00 DA", 15);
    // This frame carries the values but no address, so its label can come only from the announcing
    // write before it.
    const SendFrame data = frame("1B 54 01 00 02 00 03 00 17 00 00 00 00 49", 15);

    // The frame is held by reference, which works because the frames above are locals that outlive
    // the table.
    struct Step { const SendFrame &frame; QByteArray reply; int result; const char *request; const char *note; };
    // The first two steps share result 201 and differ only in the reply: no bytes is silence,
    // while 24 bytes of the right length that are no valid answer are a rejection. The fifth step
    // cuts a 35 byte reply to 20, which must read as a wrong length and not as silence.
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
    // One trace serves all steps in order, as it has to remember the announced write for the data
    // frame. A new trace for each step would lose the "%R11:3" of the last label.
    ExchangeTrace trace(false);
    for (const Step &step : steps) {
        const QStringList lines = trace.lines(exchangeOf(step.frame, step.reply, step.result));
        ASSERT_EQ(lines.size(), 2);
        // The space after the request ends the label, so "read %R1:10" cannot be satisfied by
        // "read %R1:100".
        EXPECT_TRUE(lines.at(0).contains(QLatin1String("> ") + QLatin1String(step.request) + QLatin1Char(' ')))
            << lines.at(0).toStdString();
        EXPECT_TRUE(lines.at(0).contains(hexBytes(step.frame.bytes.left(4)))) << lines.at(0).toStdString();
        EXPECT_TRUE(lines.at(1).endsWith(QLatin1String(step.note))) << lines.at(1).toStdString();
    }
}

// Stale bytes are traced as a late reply with their bytes, and counted in the figures.
TEST(ExchangeTrace, ShowsLateRepliesDiscarded)
{
    ExchangeRecord r;
    r.sent = QByteArray::fromHex("1B5800000000000000000108310004000000170000000058");
    r.replyLength = 23;
    // The count and the kept bytes differ on purpose: 300 were discarded but 256 are held, and the
    // trace must state both numbers.
    r.discarded = 300;
    r.discardedBytes = QByteArray(256, '\x07');
    r.quietWaitMs = 522.0;
    // These two bytes are a separate late reply, one that began while the request was still going
    // out. They get their own line and their own count.
    r.early = QByteArray::fromHex("1B52");
    r.outcome = ExchangeOutcome::NoReply;
    r.result = ResultRetrying;
    ExchangeTrace trace(false);
    const QStringList lines = trace.lines(r);
    // Lines follow time: the bytes discarded before the request, the request, its reply, then the
    // early bytes.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.at(0).contains(QLatin1String("< late reply discarded"))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(QLatin1String(
        "[300 bytes before the request, in a quiet wait of 522.0 ms, the first 256 shown]"))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QLatin1String("> read %R50:4")));
    EXPECT_TRUE(lines.at(3).contains(QLatin1String("late reply discarded           1B 52")));
    EXPECT_TRUE(lines.at(3).endsWith(QLatin1String("[2 bytes that began before the request had left the wire]")))
        << lines.at(3).toStdString();

    SessionStats s;
    r.extra = 1;
    // Set only after the trace was taken, so the lines above show a read while the figures below
    // count an attach.
    r.attach = true;
    countExchange(&s, r);
    s.elapsedMs = 2000;
    // 300 bytes from before the request and the 2 early ones make 302. They are two late replies,
    // of which one is early.
    EXPECT_EQ(s.bytesDiscarded, 302u);
    EXPECT_EQ(s.lateReplies, 2u);
    EXPECT_EQ(s.earlyReplies, 1u);
    EXPECT_EQ(s.extraReplies, 1u);
    EXPECT_EQ(s.quietWaits, 1u);
    // One attach in 2000 ms gives 0.5 per second; it had no reply, so none is accepted.
    const QStringList figures = formatFigures(s, LineSettings());
    EXPECT_TRUE(figures.contains(QStringLiteral("attaches         0 accepted of 1 sent (0.5 per second); no reply 1")))
        << figures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(figures.filter(QStringLiteral("late replies     2 discarded (1 began before")).size() == 1)
        << figures.join(QLatin1Char('\n')).toStdString();
}

} // namespace
