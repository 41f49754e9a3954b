// The simulator's answers to the driver's worked X-requests and text messages.
#include "simtesthelpers.h"

namespace {

// Feeds X-requests and text messages to a PlcSimulator and checks the reply, the PLC memory and
// the counters. The frames are either fixed worked bytes or come from xRequest and textMessage,
// which the first test holds against those worked bytes. A write of several words takes two
// frames: an announcement, then a text message with the data, each with its own reply. A request
// that cannot be parsed gets no reply and only raises badRequests. Each case starts from a new
// simulator, because an announcement leaves state behind for the next frame.
const QByteArray attachRequest = hex("1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 79");
const QByteArray readR0x10 = hex("1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD");
// For bit memory this selector counts in bytes: offset 2 and length 1 mean bits 16 to 23.
const QByteArray readIByte2 = hex("1B 58 00 00 00 00 00 00 00 00 01 10 02 00 01 00 00 00 17 00 00 00 00 4A");
// Selector 4C addresses single bits of %M, so offset 5 is the bit itself; the value is the inline
// byte, FF for on and 00 for off.
const QByteArray writeM5On = hex("1B 58 00 00 00 00 00 00 00 00 02 4C 05 00 01 00 FF 00 17 00 00 00 00 28");
const QByteArray writeM5Off = hex("1B 58 00 00 00 00 00 00 00 00 02 4C 05 00 01 00 00 00 17 00 00 00 00 D7");
const QByteArray writeR100 = hex("1B 58 00 00 00 00 00 00 00 00 02 08 64 00 01 00 34 12 17 00 00 00 00 06");
// 54 0E announces a text message of 14 bytes: 2 * 3 data bytes plus 8 for ESC, T, ETB, four zeros
// and the block check.
const QByteArray writeR10x3 = hex("1B 58 00 00 00 00 00 00 00 00 02 08 0A 00 03 00 00 00 17 54 0E 00 00 DA");
const QByteArray textR10x3 = hex("1B 54 01 00 02 00 03 00 17 00 00 00 00 49");

TEST(SnpxRequests, TestFrameBuilderMatchesWorkedFrames)
{
    // The builder the other cases use must agree with the worked bytes.
    EXPECT_EQ(xRequest(0, 0, 0, 0), attachRequest);
    EXPECT_EQ(xRequest(1, 8, 0, 10), readR0x10);
    EXPECT_EQ(xRequest(2, 8, 10, 3, 0, 0, 'T', 14), writeR10x3);
    EXPECT_EQ(textMessage(wordsLowFirst({1, 2, 3})), textR10x3);
}

TEST(SnpxRequests, AttachGetsTwentyFourBytesEndingIn69)
{
    PlcSimulator sim;
    const QByteArray reply = askOne(sim, attachRequest);
    ASSERT_EQ(reply.size(), 24);
    EXPECT_EQ(quint8(reply[0]), 0x1B);
    EXPECT_EQ(quint8(reply[23]), 0x69);
    EXPECT_EQ(sim.stats().attaches, 1u);
}

TEST(SnpxRequests, WordReadReturnsWordsLowByteFirstFromByteNine)
{
    PlcSimulator sim;
    for (int i = 0; i < 10; ++i)
        sim.memory().setWord(MemR, i, quint16(0x1100 * (i + 1) + i));
    // A read that runs one word too far would bring BEEF into the reply.
    sim.memory().setWord(MemR, 10, 0xBEEF);   // just past the block
    const QByteArray reply = askOne(sim, readR0x10);
    // A read reply is 15 bytes plus its data, here 15 + 2 * 10 = 35: nine bytes come before the
    // data and six after, the block check last.
    ASSERT_TRUE(isReplyForm(reply, 35));
    for (int i = 0; i < 10; ++i) {
        // The two bytes of each word differ, so swapped bytes cannot pass: word 3 is 0x4403 and
        // must arrive as 03 44.
        EXPECT_EQ(quint8(reply[9 + 2 * i]), (0x1100 * (i + 1) + i) & 0xFF) << i;
        EXPECT_EQ(quint8(reply[10 + 2 * i]), ((0x1100 * (i + 1) + i) >> 8) & 0xFF) << i;
    }
    EXPECT_EQ(sim.stats().reads, 1u);
}

TEST(SnpxRequests, ByteReadOfBitMemoryAtBitSixteenReturnsThirdByte)
{
    PlcSimulator sim;
    sim.memory().setBit(MemI, 16, true);
    sim.memory().setBit(MemI, 23, true);
    sim.memory().setBit(MemI, 15, true);   // in the byte before
    sim.memory().setBit(MemI, 24, true);   // in the byte after
    const QByteArray reply = askOne(sim, readIByte2);
    ASSERT_TRUE(isReplyForm(reply, 16));
    // Bits 16 and 23 are bits 0 and 7 of byte 2, which gives 0x01 + 0x80 = 0x81; the neighbours at
    // 15 and 24 must not show.
    EXPECT_EQ(quint8(reply[9]), 0x81);
}

TEST(SnpxRequests, ReadsUseEachAreaSelector)
{
    struct Case { int selector; int memType; bool bits; };
    const Case cases[] = {
        {16, MemI, true}, {18, MemQ, true}, {22, MemM, true}, {56, MemG, true}, {20, MemT, true},
        {30, MemS, true}, {24, MemSA, true}, {26, MemSB, true}, {28, MemSC, true},
        {10, MemAI, false}, {12, MemAQ, false}, {8, MemR, false},
    };
    for (const Case &c : cases) {
        // A new simulator for each selector leaves only one element set, so a selector mapped to
        // the wrong area reads zeros and fails.
        PlcSimulator sim;
        if (c.bits)
            sim.memory().setBit(c.memType, 8 + 2, true);   // byte 1, bit 2
        else
            sim.memory().setWord(c.memType, 1, 0xA55A);
        // Offset 1 is a byte index for the bit areas and a word index for the word areas. Bit 10
        // is therefore bit 2 of byte 1 and reads as 0x04.
        const QByteArray reply = askOne(sim, xRequest(1, c.selector, 1, 1));
        ASSERT_TRUE(isReplyForm(reply, c.bits ? 16 : 17)) << "selector " << c.selector;
        if (c.bits) {
            EXPECT_EQ(quint8(reply[9]), 0x04) << "selector " << c.selector;
        } else {
            EXPECT_EQ(quint8(reply[9]), 0x5A) << "selector " << c.selector;
            EXPECT_EQ(quint8(reply[10]), 0xA5) << "selector " << c.selector;
        }
    }
}

TEST(SnpxRequests, BitWriteSetsAndClearsOneBit)
{
    PlcSimulator sim;
    // Bit 4 is on and bit 6 off beforehand, so a write that touched the whole byte would change
    // one of them.
    sim.memory().setBit(MemM, 4, true);
    ASSERT_TRUE(isReplyForm(askOne(sim, writeM5On), 15));
    EXPECT_TRUE(sim.memory().bit(MemM, 5));
    EXPECT_TRUE(sim.memory().bit(MemM, 4));
    EXPECT_FALSE(sim.memory().bit(MemM, 6));
    ASSERT_TRUE(isReplyForm(askOne(sim, writeM5Off), 15));
    EXPECT_FALSE(sim.memory().bit(MemM, 5));
    EXPECT_TRUE(sim.memory().bit(MemM, 4));
    EXPECT_EQ(sim.stats().writes, 2u);
}

TEST(SnpxRequests, OneWordWriteStoresTheInlineWord)
{
    PlcSimulator sim;
    ASSERT_TRUE(isReplyForm(askOne(sim, writeR100), 15));
    EXPECT_EQ(sim.memory().word(MemR, 100), 0x1234);
    EXPECT_EQ(sim.memory().word(MemR, 101), 0);
}

TEST(SnpxRequests, ThreeWordWriteIsAppliedWhenItsTextMessageArrives)
{
    PlcSimulator sim;
    ASSERT_TRUE(isReplyForm(askOne(sim, writeR10x3), 15));
    // The announcement is acknowledged but stores nothing; the words wait for the text message.
    EXPECT_EQ(sim.memory().word(MemR, 10), 0);
    ASSERT_TRUE(isReplyForm(askOne(sim, textR10x3), 15));
    EXPECT_EQ(sim.memory().word(MemR, 9), 0);
    EXPECT_EQ(sim.memory().word(MemR, 10), 1);
    EXPECT_EQ(sim.memory().word(MemR, 11), 2);
    EXPECT_EQ(sim.memory().word(MemR, 12), 3);
    EXPECT_EQ(sim.memory().word(MemR, 13), 0);
    // Announcement and text message together count as one write.
    EXPECT_EQ(sim.stats().writes, 1u);
}

TEST(SnpxRequests, LargestMultiWordWriteOf123Words)
{
    PlcSimulator sim;
    QVector<quint16> words;
    for (int k = 0; k < 123; ++k)
        words.append(quint16(k * 517 + 1));
    // 123 words is the most that fits: 2 * 123 + 8 = 254 still goes into the one length byte,
    // while 124 words would need 256.
    const QByteArray announce = xRequest(2, 12, 200, 123, 0, 0, 'T', 254);
    ASSERT_EQ(quint8(announce[20]), 0xFE);
    const QByteArray text = textMessage(wordsLowFirst(words));
    ASSERT_EQ(text.size(), 254);
    ASSERT_TRUE(isReplyForm(askOne(sim, announce), 15));
    ASSERT_TRUE(isReplyForm(askOne(sim, text), 15));
    for (int k = 0; k < 123; ++k)
        ASSERT_EQ(sim.memory().word(MemAQ, 200 + k), words[k]) << k;
    EXPECT_EQ(sim.memory().word(MemAQ, 323), 0);
}

TEST(SnpxRequests, ResentAnnouncementWhileWaitingForTextIsAccepted)
{
    PlcSimulator sim;
    ASSERT_EQ(sim.feed(writeR10x3).size(), 1);
    // The same announcement again is acknowledged again and leaves one write pending, so a host
    // that missed the first reply can simply resend.
    ASSERT_EQ(sim.feed(writeR10x3).size(), 1);
    ASSERT_EQ(sim.feed(textR10x3).size(), 1);
    EXPECT_EQ(sim.memory().word(MemR, 12), 3);
    // A different announcement replaces the one before.
    ASSERT_EQ(sim.feed(xRequest(2, 8, 50, 2, 0, 0, 'T', 12)).size(), 1);
    ASSERT_EQ(sim.feed(textMessage(wordsLowFirst({7, 8}))).size(), 1);
    // The words go to the address of the second announcement, 50, which shows that the latest one
    // decides.
    EXPECT_EQ(sim.memory().word(MemR, 50), 7);
    EXPECT_EQ(sim.memory().word(MemR, 51), 8);
}

TEST(SnpxRequests, TransfersPastTheEndOfAnAreaTouchOnlyTheArea)
{
    PlcSimulator sim;
    sim.memory().setWord(MemR, 32767, 0x0102);
    // Words beyond %R read as zeros and the reply keeps its full length.
    const QByteArray words = askOne(sim, xRequest(1, 8, 32767, 3));
    ASSERT_TRUE(isReplyForm(words, 21));
    EXPECT_EQ(words.mid(9, 6), hex("02 01 00 00 00 00"));
    // %T has 32 bytes; a read from byte 31 gets one real byte and zeros.
    sim.memory().setBit(MemT, 255, true);
    // Bit 255 is bit 7 of byte 31, the last byte of %T, so it reads as 80 and the two bytes after
    // it as 00.
    const QByteArray bytes = askOne(sim, xRequest(1, 20, 31, 3));
    ASSERT_TRUE(isReplyForm(bytes, 18));
    EXPECT_EQ(bytes.mid(9, 3), hex("80 00 00"));
    // Writes beyond the end are acknowledged and dropped.
    ASSERT_TRUE(isReplyForm(askOne(sim, xRequest(2, 8, 40000, 1, 0x55, 0x55)), 15));
    // Selector 74 addresses single bits of %T, and bit 256 is the first one past its end.
    ASSERT_TRUE(isReplyForm(askOne(sim, xRequest(2, 74, 256, 1, 0xFF)), 15));
    // Only the third word, at 32768, falls outside: 9 and 10 are stored and 11 is dropped.
    ASSERT_EQ(sim.feed(xRequest(2, 8, 32766, 3, 0, 0, 'T', 14)).size(), 1);
    ASSERT_EQ(sim.feed(textMessage(wordsLowFirst({9, 10, 11}))).size(), 1);
    EXPECT_EQ(sim.memory().word(MemR, 32766), 9);
    EXPECT_EQ(sim.memory().word(MemR, 32767), 10);
    EXPECT_EQ(sim.memory().word(MemR, 32765), 0);
}

TEST(SnpxRequests, RequestsItCannotParseGetNoReply)
{
    struct Case { const char *what; QByteArray frame; };
    // The frames made with xRequest carry a correct block check, so it is the field named in the
    // text that gets them refused. For 124 words the length 256 wraps to 0 in its byte.
    const Case cases[] = {
        {"bad block check", [] { QByteArray f = readR0x10; f[23] = char(0xCE); return f; }()},
        {"no ETB", [] { QByteArray f = readR0x10; f[18] = 0; f[23] = char(testBcc(f, 23)); return f; }()},
        {"unknown request code", xRequest(7, 8, 0, 1)},
        {"unknown read selector", xRequest(1, 0x99, 0, 1)},
        {"read with a bit selector", xRequest(1, 76, 0, 1)},
        {"write with a byte selector", xRequest(2, 22, 0, 1, 0xFF)},
        {"bit write of two bits", xRequest(2, 76, 5, 2, 0xFF)},
        {"word write of two words without text", xRequest(2, 8, 0, 2)},
        {"text length that does not match", xRequest(2, 8, 0, 3, 0, 0, 'T', 12)},
        {"text of more than 123 words", xRequest(2, 8, 0, 124, 0, 0, 'T', (2 * 124 + 8) & 0xFF)},
        {"text without announcement", textR10x3},
    };
    // Each frame gets its own simulator, so the counts of 1 and 0 belong to that frame alone.
    for (const Case &c : cases) {
        PlcSimulator sim;
        EXPECT_TRUE(sim.feed(c.frame).isEmpty()) << c.what;
        EXPECT_EQ(sim.stats().badRequests, 1u) << c.what;
        EXPECT_EQ(sim.stats().requests, 0u) << c.what;
        // And the line still works.
        EXPECT_EQ(sim.feed(readR0x10).size(), 1) << c.what;
    }
}

TEST(SnpxRequests, TextWithBadBlockCheckIsNotApplied)
{
    PlcSimulator sim;
    ASSERT_EQ(sim.feed(writeR10x3).size(), 1);
    QByteArray text = textR10x3;
    // The data byte changes from 02 to 09 while the block check stays as it was, so the two no
    // longer agree.
    text[4] = 0x09;
    EXPECT_TRUE(sim.feed(text).isEmpty());
    EXPECT_EQ(sim.memory().word(MemR, 11), 0);
    // The refused text message leaves the announcement pending: the good one is applied without
    // announcing again.
    ASSERT_EQ(sim.feed(textR10x3).size(), 1);
    EXPECT_EQ(sim.memory().word(MemR, 11), 2);
}

} // namespace
