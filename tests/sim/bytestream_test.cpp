// How the simulator takes its input apart: any split, several frames at once, garbage, silences.
#include "simtesthelpers.h"

#include <random>

namespace {

// Byte 10 is the operation, bytes 12 and 13 the first word and bytes 14 and 15 the count, low byte
// first: here a read of ten words from R0. The reply is 35 bytes, 15 plus two for each word.
const QByteArray readR0x10 = hex("1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD");
// Announces three words for R10 and, after the 17, a text of 0x0E = 14 bytes, which is the length
// of textR10x3, so the two belong together.
const QByteArray writeR10x3 = hex("1B 58 00 00 00 00 00 00 00 00 02 08 0A 00 03 00 00 00 17 54 0E 00 00 DA");
const QByteArray textR10x3 = hex("1B 54 01 00 02 00 03 00 17 00 00 00 00 49");

TEST(ByteStream, ByteAtATimeGivesEachReplyOnItsLastByte)
{
    PlcSimulator sim;
    const QByteArray stream = writeR10x3 + textR10x3 + readR0x10;
    // The frames are 24, 14 and 24 bytes long, so replies are due after bytes 24, 38 and 62.
    const int ends[] = {int(writeR10x3.size()), int(writeR10x3.size() + textR10x3.size()), int(stream.size())};
    QVector<int> replyAt;
    for (int i = 0; i < stream.size(); ++i) {
        const QVector<SimReply> replies = sim.feed(stream.mid(i, 1));
        ASSERT_LE(replies.size(), 1);
        if (!replies.isEmpty())
            replyAt.append(i + 1);
    }
    EXPECT_EQ(replyAt, QVector<int>(std::begin(ends), std::end(ends)));
    EXPECT_EQ(sim.memory().word(MemR, 12), 3);
}

TEST(ByteStream, SeveralFramesInOneFeedAreAnsweredInOrder)
{
    PlcSimulator sim;
    sim.memory().setWord(MemR, 0, 0x4242);
    const QVector<SimReply> replies = sim.feed(writeR10x3 + textR10x3 + readR0x10 + readR0x10.left(10));
    ASSERT_EQ(replies.size(), 3);
    EXPECT_EQ(replies[0].bytes.size(), 15);
    EXPECT_EQ(replies[1].bytes.size(), 15);
    EXPECT_EQ(replies[2].bytes.size(), 35);
    // The partial frame at the end completes with the next feed.
    EXPECT_EQ(sim.feed(readR0x10.mid(10)).size(), 1);
}

TEST(ByteStream, GoodFrameAfterGarbageIsAnswered)
{
    struct Case { const char *what; QByteArray garbage; };
    // In the cut-short case the 15 old bytes and the first 9 new ones fill a 24-byte frame whose
    // check fails. The simulator must then look for the next ESC inside bytes it has already
    // taken; dropping them all would lose the good request.
    const Case cases[] = {
        {"noise without ESC", hex("00 FF 17 58 54 69")},
        {"ESC followed by other types", hex("1B 00 1B 1B 41 1B")},
        {"start of an X-request cut short", readR0x10.left(15)},
        {"an X-request with a bad block check", [] { QByteArray f = readR0x10; f[23] = 0; return f; }()},
        {"text without announcement", textR10x3},
        {"a lone ESC", hex("1B")},
    };
    for (const Case &c : cases) {
        PlcSimulator sim;
        const QVector<SimReply> replies = sim.feed(c.garbage + readR0x10);
        ASSERT_EQ(replies.size(), 1) << c.what;
        EXPECT_TRUE(isReplyForm(replies[0].bytes, 35)) << c.what;
    }
}

TEST(ByteStream, RandomNoiseNeverCrashesAndTheLineRecovers)
{
    for (bool sumFraming : {false, true}) {
        SimOptions options;
        options.sumFraming = sumFraming;
        PlcSimulator sim(options);
        std::mt19937 random(12345);
        for (int round = 0; round < 200; ++round) {
            QByteArray noise(int(random() % 64), '\0');
            for (char &c : noise)
                c = char(random() & 0xFF);
            // At most 23 of the 24 bytes are kept, so this is never a whole request by itself.
            if (round % 7 == 0)
                noise.append(readR0x10.left(int(random() % 24)));   // near-misses
            sim.feed(noise);
        }
        // Noise can end in the middle of a frame, which would swallow the start of the good one.
        sim.resetInput();
        const QByteArray good = sumFraming ? sumFrame(0, MemR, 0, 10) : readR0x10;
        const QVector<SimReply> replies = sim.feed(good);
        ASSERT_EQ(replies.size(), 1) << "sum framing " << sumFraming;
        EXPECT_TRUE(isReplyForm(replies[0].bytes, 35));
    }
}

TEST(ByteStream, ResetInputForgetsAPartialRequest)
{
    PlcSimulator sim;
    EXPECT_TRUE(sim.feed(readR0x10.left(12)).isEmpty());
    sim.resetInput();
    // Without the reset these bytes would complete the old frame into garbage first.
    const QVector<SimReply> replies = sim.feed(readR0x10);
    ASSERT_EQ(replies.size(), 1);
    // The 12 forgotten bytes do not count as a bad request.
    EXPECT_EQ(sim.stats().badRequests, 0u);
}

TEST(ByteStream, AnnouncedTextSurvivesTheSilenceBeforeIt)
{
    PlcSimulator sim;
    ASSERT_EQ(sim.feed(writeR10x3).size(), 1);
    // Only partial input is dropped here. The announcement must stay pending, because a host that
    // waits for its acknowledgement leaves the line quiet before the text.
    sim.resetInput();
    ASSERT_EQ(sim.feed(textR10x3).size(), 1);
    EXPECT_EQ(sim.memory().word(MemR, 10), 1);
}

TEST(ByteStream, AttachAbandonsAHalfDoneMultiWordWrite)
{
    PlcSimulator sim;
    ASSERT_EQ(sim.feed(writeR10x3).size(), 1);
    // An attach, operation 0, ends the pending write, so the text after it gets no reply and R10
    // stays 0.
    ASSERT_EQ(sim.feed(xRequest(0, 0, 0, 0)).size(), 1);
    EXPECT_TRUE(sim.feed(textR10x3).isEmpty());
    EXPECT_EQ(sim.memory().word(MemR, 10), 0);
}

} // namespace
