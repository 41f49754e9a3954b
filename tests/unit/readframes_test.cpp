#include "frames.h"
#include "testbytes.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct ReadCase {
    const char *name;
    int memType;
    int address;
    int count;
    const char *frame;
    int replyLength;
    int replyDataLength;
};

inline void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class ReadFrameTest : public ::testing::TestWithParam<ReadCase> {};

} // namespace

TEST_P(ReadFrameTest, BytesAndReplyShape)
{
    const ReadCase &c = GetParam();
    const FrameList frames = buildReadFrame(makeRequest(c.memType, c.address, c.count));
    ASSERT_EQ(frames.size(), 1);
    const SendFrame &f = frames[0];
    EXPECT_EQ(f.bytes, hexBytes(c.frame));
    EXPECT_EQ(f.sendLength, 24);
    EXPECT_EQ(f.replyLength, c.replyLength);
    EXPECT_EQ(f.replyDataOffset, 9);
    EXPECT_EQ(f.replyDataLength, c.replyDataLength);
    EXPECT_EQ(f.var.address, c.address);
    EXPECT_EQ(f.var.count, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ReadFrameTest,
    ::testing::Values(
        ReadCase{"words10OfR", MemR, 0, 10,
                 "1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD", 35, 20},
        ReadCase{"byteOfIAtBit16", MemI, 16, 1,
                 "1B 58 00 00 00 00 00 00 00 00 01 10 02 00 01 00 00 00 17 00 00 00 00 4A", 16, 1},
        // Bits 0 to 7 all live in byte 0.
        ReadCase{"byteOfIAtBit7", MemI, 7, 1,
                 "1B 58 00 00 00 00 00 00 00 00 01 10 00 00 01 00 00 00 17 00 00 00 00 5A", 16, 1},
        // The highest offsets the field carries: byte 65535 holds bits 524280 to 524287.
        ReadCase{"byteOfIAtBit524287", MemI, 524287, 1,
                 "1B 58 00 00 00 00 00 00 00 00 01 10 FF FF 01 00 00 00 17 00 00 00 00 5A", 16, 1},
        ReadCase{"wordOfRAt65535", MemR, 65535, 1,
                 "1B 58 00 00 00 00 00 00 00 00 01 08 FF FF 01 00 00 00 17 00 00 00 00 DB", 17, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadFrames, SelectorPerArea)
{
    const int selectors[] = {16, 18, 22, 56, 20, 30, 24, 26, 28, 10, 12, 8};
    for (int m = 0; m < MemTypeCount; ++m) {
        const FrameList frames = buildReadFrame(makeRequest(m, 0, 4));
        ASSERT_EQ(frames.size(), 1) << "memType " << m;
        EXPECT_EQ(quint8(frames[0].bytes[10]), 0x01);
        EXPECT_EQ(quint8(frames[0].bytes[11]), selectors[m]);
        EXPECT_EQ(frames[0].replyDataLength, isWordMemType(m) ? 8 : 4);
    }
}

TEST(ReadFrames, UnframeableRequestsGiveNoFrame)
{
    EXPECT_TRUE(buildReadFrame(makeRequest(12, 0, 1)).isEmpty());
    EXPECT_TRUE(buildReadFrame(makeRequest(-1, 0, 1)).isEmpty());
    // The length field has 16 bits: larger or negative counts cannot be asked for,
    // and their reply length would not be representable.
    EXPECT_TRUE(buildReadFrame(makeRequest(MemR, 0, -1)).isEmpty());
    EXPECT_TRUE(buildReadFrame(makeRequest(MemR, 0, 0x10000)).isEmpty());
    EXPECT_TRUE(buildReadFrame(makeRequest(MemM, 0, INT_MAX)).isEmpty());
    EXPECT_EQ(buildReadFrame(makeRequest(MemR, 0, 0xFFFF)).value(0).replyLength, 15 + 2 * 0xFFFF);
    // Offsets the 16-bit field cannot carry would read other elements: byte
    // 65536 as byte 0, and -1 / 8 rounds to byte 0 too.
    for (const PlcVar &far : {makeRequest(MemI, 524288, 1), makeRequest(MemSC, -1, 1), makeRequest(MemM, -8, 1),
                              makeRequest(MemR, 65536, 1), makeRequest(MemAQ, -1, 1),
                              makeRequest(MemAI, INT_MAX, 1)})
        EXPECT_TRUE(buildReadFrame(far).isEmpty()) << "memType " << far.memType << " address " << far.address;
}
