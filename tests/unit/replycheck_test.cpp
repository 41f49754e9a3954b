#include "bcc.h"
#include "frames.h"
#include "registerimage.h"
#include "replycheck.h"
#include "testbytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

SendFrame frameFor(int direction)
{
    SendFrame f;
    f.replyLength = 15;
    f.var.direction = direction;
    return f;
}

} // namespace

TEST(ValidateReply, VerdictByDirection)
{
    const QByteArray ack = replyOf(15);
    EXPECT_EQ(validateReply(frameFor(1), ack, 15), ReplyWriteGood);
    EXPECT_EQ(validateReply(frameFor(0), ack, 15), ReplyReadGood);
    EXPECT_EQ(validateReply(frameFor(3), ack, 15), ReplyBad);
    EXPECT_EQ(validateReply(frameFor(-1), ack, 15), ReplyBad);
}

TEST(ValidateReply, BadReplies)
{
    QByteArray wrongStart = replyOf(15);
    wrongStart[0] = 0x02;
    wrongStart[14] = char(computeBcc(wrongStart.constData(), 14));
    QByteArray wrongBcc = replyOf(15);
    wrongBcc[14] = char(wrongBcc[14] ^ 0x01);
    QByteArray flipped = replyOf(15);
    flipped[5] = char(flipped[5] ^ 0x40);

    struct Case { const char *why; QByteArray reply; int length; };
    const Case cases[] = {
        {"start byte not ESC", wrongStart, 15},
        {"BCC off by a bit", wrongBcc, 15},
        {"body changed after BCC", flipped, 15},
        {"one byte", hexBytes("1B"), 1},
        {"no bytes", QByteArray(), 0},
        {"length beyond the bytes held", replyOf(15), 16},
        {"length far beyond the bytes held", replyOf(15), INT_MAX},
        {"negative length", replyOf(15), -5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validateReply(frameFor(0), c.reply, c.length), ReplyBad) << c.why;
}

TEST(ValidateReply, OnlyTheFirstLengthBytesCount)
{
    // A good 15-byte reply followed by noise is judged on its first 15 bytes.
    QByteArray r = replyOf(15);
    r.append(hexBytes("AA BB"));
    EXPECT_EQ(validateReply(frameFor(1), r, 15), ReplyWriteGood);
    EXPECT_EQ(validateReply(frameFor(1), r, 17), ReplyBad);
}

TEST(ValidateReply, RepliesPastSixtyFourKibibytesAreCheckedOverEveryByte)
{
    // All of %R in one block: 15 + 2 * 32768 = 65551 bytes. A 16-bit count
    // would check only the first 14 bytes (65550 mod 65536).
    const SendFrame f = buildReadFrame(makeRequest(MemR, 0, 32768)).value(0);
    ASSERT_EQ(f.replyLength, 65551);
    QByteArray data(2 * 32768, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    const QByteArray good = replyOf(65551, data);
    EXPECT_EQ(validateReply(f, good, good.size()), ReplyReadGood);
    QByteArray checksOnlyItsHead = good;
    checksOnlyItsHead[65550] = char(computeBcc(good.constData(), 14));
    ASSERT_NE(checksOnlyItsHead, good);
    EXPECT_EQ(validateReply(f, checksOnlyItsHead, checksOnlyItsHead.size()), ReplyBad);
}

TEST(AttachReply, ExactlyTwentyFourBytesEscToSixtyNine)
{
    QByteArray good(24, '\x5A'); // middle bytes are not examined
    good[0] = 0x1B;
    good[23] = 0x69;
    EXPECT_TRUE(isAttachReply(good));
    EXPECT_FALSE(isAttachReply(good + QByteArray(1, '\x69')));
    EXPECT_FALSE(isAttachReply(good.left(23)));
    QByteArray badLast = good;
    badLast[23] = 0x68;
    EXPECT_FALSE(isAttachReply(badLast));
    QByteArray badFirst = good;
    badFirst[0] = 0x1C;
    EXPECT_FALSE(isAttachReply(badFirst));
    EXPECT_FALSE(isAttachReply(QByteArray()));
}

class ExtractTest : public ::testing::Test {
protected:
    std::unique_ptr<RegisterImage> image = std::make_unique<RegisterImage>();
    QByteArray bits(int memType, int first, int count)
    {
        QByteArray out;
        image->copyOut(memType, first, count, out);
        return out;
    }
    QByteArray words(int memType, int first, int count) { return bits(memType, first, count); }
};

TEST_F(ExtractTest, WordReadLandsLowByteFirst)
{
    const SendFrame f = buildReadFrame(makeRequest(MemR, 100, 2)).value(0);
    extractReplyData(f, replyOf(f.replyLength, hexBytes("34 12 78 56")), *image);
    EXPECT_EQ(words(MemR, 100, 2), hexBytes("34 12 78 56"));
    EXPECT_EQ(words(MemR, 99, 1), hexBytes("00 00"));
    EXPECT_EQ(words(MemR, 102, 1), hexBytes("00 00"));
}

TEST_F(ExtractTest, ByteReadLandsAtTheBlocksByte)
{
    // Block at bit 16, two bytes: reply byte 9 is area byte 2, its bit 0 is bit 16.
    const SendFrame f = buildReadFrame(makeRequest(MemM, 16, 2)).value(0);
    extractReplyData(f, replyOf(f.replyLength, hexBytes("01 80")), *image);
    EXPECT_EQ(bits(MemM, 15, 2), hexBytes("00 01"));
    EXPECT_EQ(bits(MemM, 31, 2), hexBytes("01 00"));
    EXPECT_EQ(bits(MemM, 17, 14), QByteArray(14, '\0'));
}

TEST_F(ExtractTest, ShortReplyStoresOnlyWhatItHolds)
{
    // Three words expected, the reply ends after the first and a half.
    SendFrame f = buildReadFrame(makeRequest(MemAQ, 0, 3)).value(0);
    extractReplyData(f, hexBytes("1B 00 00 00 00 00 00 00 00 11 22 33"), *image);
    EXPECT_EQ(words(MemAQ, 0, 3), hexBytes("11 22 00 00 00 00"));
}

TEST_F(ExtractTest, BlockPastTheAreaEndIsClipped)
{
    // %T has 32 bytes; a 4-byte block at byte 30 stores bytes 30 and 31 only.
    const SendFrame f = buildReadFrame(makeRequest(MemT, 240, 4)).value(0);
    extractReplyData(f, replyOf(f.replyLength, hexBytes("FF FF FF FF")), *image);
    EXPECT_EQ(bits(MemT, 240, 16), QByteArray(16, '\1'));
    // %S is the neighbouring area in the object: untouched.
    EXPECT_EQ(bits(MemS, 0, 256), QByteArray(256, '\0'));
    EXPECT_EQ(bits(MemSA, 0, 256), QByteArray(256, '\0'));
}

TEST_F(ExtractTest, UnknownAreaStoresNothing)
{
    SendFrame f = buildReadFrame(makeRequest(MemR, 0, 1)).value(0);
    f.var.memType = 12;
    extractReplyData(f, replyOf(17, hexBytes("34 12")), *image);
    EXPECT_EQ(words(MemR, 0, 1), hexBytes("00 00"));
}

TEST(JudgeReply, LengthChecksComeBeforeValidation)
{
    SendFrame f = frameFor(0);
    f.replyLength = 17;
    const QByteArray good = replyOf(17);
    struct Case { const char *why; QByteArray reply; int length; int replyLength; ReplyFailure failure; };
    const Case cases[] = {
        {"good", good, 17, 17, ReplyFailure::None},
        {"nothing came", QByteArray(), 0, 17, ReplyFailure::NoReply},
        {"nothing came, bytes held", good, 0, 17, ReplyFailure::NoReply},
        {"short", good.left(16), 16, 17, ReplyFailure::BadLength},
        {"any length accepted", replyOf(40), 40, -1, ReplyFailure::None},
        {"empty expected and empty given", QByteArray(), 0, 0, ReplyFailure::BadReply},
        {"right length, bad block check", QByteArray(17, '\x1B'), 17, 17, ReplyFailure::BadReply},
    };
    for (const Case &c : cases) {
        f.replyLength = c.replyLength;
        EXPECT_EQ(judgeReply(f, c.reply, c.length).failure, c.failure) << c.why;
    }
    f.replyLength = 17;
    EXPECT_EQ(judgeReply(f, good, 17).verdict, ReplyReadGood);
}
