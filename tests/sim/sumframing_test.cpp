// Byte-sum framed requests: reads, writes, checksum and wrapped length.
#include "simtesthelpers.h"

namespace {

// Feeds byte-sum framed requests to a PlcSimulator that has sumFraming switched on, and checks
// replies, memory and counters. A frame is a 21-byte header, optional data and a checksum, with
// the total length modulo 256 in its first byte. This one has 22 bytes, hence 16, and its bytes
// add up to 28. The replies have the same form as those to X-requests: 15 bytes, plus the data of
// a read.
const QByteArray readR0x4 = hex("16 01 00 01 01 00 0B 00 00 00 00 00 04 00 00 00 00 00 00 00 00 28");

class SumFraming : public ::testing::Test {
protected:
    SumFraming() : sim(options()) {}
    // Static because the constructor calls it while sim is still being built; it must not use
    // members.
    static SimOptions options()
    {
        SimOptions o;
        o.sumFraming = true;
        return o;
    }
    PlcSimulator sim;
};

TEST_F(SumFraming, TestFrameBuilderMatchesWorkedFrame)
{
    EXPECT_EQ(sumFrame(0, MemR, 0, 4), readR0x4);
}

TEST_F(SumFraming, WordReadAnswersInTheReadReplyForm)
{
    // The fifth word lies just past the four requested and must not appear in the reply, which is
    // 15 + 2 * 4 = 23 bytes long.
    for (int i = 0; i < 5; ++i)
        sim.memory().setWord(MemR, i, quint16(0x0A0B + i));
    const QByteArray reply = askOne(sim, readR0x4);
    ASSERT_TRUE(isReplyForm(reply, 23));
    EXPECT_EQ(reply.mid(9, 8), hex("0B 0A 0C 0A 0D 0A 0E 0A"));
}

TEST_F(SumFraming, BitMemoryReadTakesABitAddressAndAByteCount)
{
    sim.memory().setBit(MemG, 16, true);
    sim.memory().setBit(MemG, 31, true);
    sim.memory().setBit(MemG, 32, true);
    // Bit 20 lies in byte 2, so the block starts there.
    const QByteArray reply = askOne(sim, sumFrame(0, MemG, 20, 5));
    ASSERT_TRUE(isReplyForm(reply, 20));
    // Bit 16 is bit 0 of byte 2, bit 31 is bit 7 of byte 3 and bit 32 is bit 0 of byte 4, which
    // gives 01 80 01.
    EXPECT_EQ(reply.mid(9, 5), hex("01 80 01 00 00"));
}

TEST_F(SumFraming, WordWriteStoresCountWordsLowByteFirst)
{
    const QByteArray reply = askOne(sim, sumFrame(1, MemAI, 5, 2, hex("34 12 78 56 FF FF")));
    ASSERT_TRUE(isReplyForm(reply, 15));
    EXPECT_EQ(sim.memory().word(MemAI, 5), 0x1234);
    EXPECT_EQ(sim.memory().word(MemAI, 6), 0x5678);
    EXPECT_EQ(sim.memory().word(MemAI, 7), 0);   // data beyond the count is not written
}

TEST_F(SumFraming, BitWriteSetsOnlyForTheValueOne)
{
    // Bits 11 and 13 start on, so the test sees them cleared: the data holds one byte per bit, and
    // both 00 and FF switch the bit off.
    sim.memory().setBit(MemQ, 11, true);
    sim.memory().setBit(MemQ, 13, true);
    const QByteArray reply = askOne(sim, sumFrame(1, MemQ, 10, 4, hex("01 00 01 FF")));
    ASSERT_TRUE(isReplyForm(reply, 15));
    EXPECT_TRUE(sim.memory().bit(MemQ, 10));
    EXPECT_FALSE(sim.memory().bit(MemQ, 11));
    EXPECT_TRUE(sim.memory().bit(MemQ, 12));
    EXPECT_FALSE(sim.memory().bit(MemQ, 13));
}

TEST_F(SumFraming, WriteLongerThan255BytesWrapsItsLengthByte)
{
    QVector<quint16> words;
    for (int k = 0; k < 123; ++k)
        words.append(quint16(0x100 + k));
    const QByteArray frame = sumFrame(1, MemR, 1000, 123, wordsLowFirst(words));
    ASSERT_EQ(frame.size(), 268);
    // 22 + 2 * 123 = 268 bytes, and 268 - 256 = 12.
    ASSERT_EQ(quint8(frame[0]), 12);
    ASSERT_TRUE(isReplyForm(askOne(sim, frame), 15));
    EXPECT_EQ(sim.memory().word(MemR, 1000), 0x100);
    EXPECT_EQ(sim.memory().word(MemR, 1122), 0x100 + 122);
}

TEST_F(SumFraming, WriteLengthWrapsAsOftenAsItsSizeNeeds)
{
    // Around each wrap of the length byte: once, twice and many times over.
    for (const int count : {116, 117, 244, 245, 256, 372, 373, 1000, 4000}) {
        QVector<quint16> words;
        for (int k = 0; k < count; ++k)
            words.append(quint16(0x8000 + count + k));
        // The length byte alone cannot give the size: 117 words make 256 bytes and a length byte
        // of 0, and 256 words make 534 bytes and a length byte of 22, the same as a frame without
        // data.
        const QByteArray frame = sumFrame(1, MemR, 2000, count, wordsLowFirst(words));
        ASSERT_EQ(frame.size(), 22 + 2 * count) << count;
        ASSERT_TRUE(isReplyForm(askOne(sim, frame), 15)) << count;
        // The values start at 0x8000 + count, so words left by an earlier round in the same
        // simulator cannot pass for new ones.
        EXPECT_EQ(sim.memory().word(MemR, 2000), 0x8000 + count) << count;
        EXPECT_EQ(sim.memory().word(MemR, 2000 + count - 1), 0x8000 + 2 * count - 1) << count;
        EXPECT_EQ(sim.stats().badRequests, 0u) << count;
    }
}

TEST_F(SumFraming, FarAddressesReadZerosAndWriteNothing)
{
    // The address has 32 bits and no sign; taken as a signed int it would be -16.
    const QByteArray reply = askOne(sim, sumFrame(0, MemR, 0xFFFFFFF0u, 2));
    ASSERT_TRUE(isReplyForm(reply, 19));
    EXPECT_EQ(reply.mid(9, 4), hex("00 00 00 00"));
    ASSERT_EQ(sim.feed(sumFrame(1, MemM, 0xFFFFFFFFu, 2, hex("01 01"))).size(), 1);
    // The first word goes to the last element of %R; the second would go to 32768 and is dropped.
    ASSERT_EQ(sim.feed(sumFrame(1, MemR, 32767, 2, hex("01 00 02 00"))).size(), 1);
    EXPECT_EQ(sim.memory().word(MemR, 32767), 1);
}

TEST_F(SumFraming, BadChecksumGetsNoReplyAndTheResendDoes)
{
    QByteArray bad = readR0x4;
    bad[21] = char(0x29);
    EXPECT_TRUE(sim.feed(bad).isEmpty());
    // At least one, not exactly one, because the bytes after the refused start may be tried as
    // further frames.
    EXPECT_GE(sim.stats().badRequests, 1u);
    // The rest of a damaged frame may look like the start of another; the silence before the
    // host's resend clears it.
    sim.resetInput();
    EXPECT_EQ(sim.feed(readR0x4).size(), 1);
    EXPECT_EQ(sim.stats().requests, 1u);
}

TEST_F(SumFraming, GarbageBeforeAFrameIsSkipped)
{
    // The garbage holds 16 twice, and its end, 16 01 00, looks like the start of a frame that runs
    // on into the real one. The search must still find the true start.
    const QByteArray garbage = hex("FF 00 16 07 1B 58 00 02 00 00 16 01 00");
    const QVector<SimReply> replies = sim.feed(garbage + readR0x4);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_TRUE(isReplyForm(replies[0].bytes, 23));
}

TEST_F(SumFraming, SnpxFramesAreNotAnswered)
{
    // With sumFraming on, even a well-formed attach request gets no reply.
    EXPECT_TRUE(sim.feed(hex("1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 79")).isEmpty());
}

} // namespace
