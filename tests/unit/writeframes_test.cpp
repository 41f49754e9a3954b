#include "frames.h"
#include "testbytes.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct SingleWriteCase {
    const char *name;
    int memType;
    int address;
    int count;
    const char *data;
    const char *frame;
};

inline void PrintTo(const SingleWriteCase &c, std::ostream *os) { *os << c.name; }

class SingleFrameWriteTest : public ::testing::TestWithParam<SingleWriteCase> {};

} // namespace

TEST_P(SingleFrameWriteTest, BytesAndReplyShape)
{
    const SingleWriteCase &c = GetParam();
    const PlcVar request = makeRequest(c.memType, c.address, c.count, 1, hexBytes(c.data));
    const FrameList frames = buildWriteFrames(request);
    ASSERT_EQ(frames.size(), 1);
    const SendFrame &f = frames[0];
    EXPECT_EQ(f.bytes, hexBytes(c.frame));
    EXPECT_EQ(f.sendLength, 24);
    EXPECT_EQ(f.replyLength, 15);
    EXPECT_EQ(f.replyDataOffset, 0);
    EXPECT_EQ(f.replyDataLength, 0);
    EXPECT_EQ(f.var.data, request.data);
    EXPECT_EQ(f.var.direction, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SingleFrameWriteTest,
    ::testing::Values(
        SingleWriteCase{"bitOnM5", MemM, 5, 1, "01",
                        "1B 58 00 00 00 00 00 00 00 00 02 4C 05 00 01 00 FF 00 17 00 00 00 00 28"},
        SingleWriteCase{"bitOffM5", MemM, 5, 1, "00",
                        "1B 58 00 00 00 00 00 00 00 00 02 4C 05 00 01 00 00 00 17 00 00 00 00 D7"},
        // Only the byte value 1 means on.
        SingleWriteCase{"bitValue2IsOff", MemM, 5, 1, "02",
                        "1B 58 00 00 00 00 00 00 00 00 02 4C 05 00 01 00 00 00 17 00 00 00 00 D7"},
        SingleWriteCase{"bitValueFFIsOff", MemM, 5, 1, "FF",
                        "1B 58 00 00 00 00 00 00 00 00 02 4C 05 00 01 00 00 00 17 00 00 00 00 D7"},
        SingleWriteCase{"bitEmptyDataIsOff", MemM, 5, 1, "",
                        "1B 58 00 00 00 00 00 00 00 00 02 4C 05 00 01 00 00 00 17 00 00 00 00 D7"},
        // A bit write writes one bit whatever count says.
        SingleWriteCase{"bitCount5StillOneBit", MemM, 5, 5, "01 01 01 01 01",
                        "1B 58 00 00 00 00 00 00 00 00 02 4C 05 00 01 00 FF 00 17 00 00 00 00 28"},
        SingleWriteCase{"wordR100", MemR, 100, 1, "34 12",
                        "1B 58 00 00 00 00 00 00 00 00 02 08 64 00 01 00 34 12 17 00 00 00 00 06"},
        // A word without both data bytes is sent as zero.
        SingleWriteCase{"wordShortData", MemR, 100, 1, "34",
                        "1B 58 00 00 00 00 00 00 00 00 02 08 64 00 01 00 00 00 17 00 00 00 00 98"},
        // The highest bit number and word index the offset field carries.
        SingleWriteCase{"bitM65535", MemM, 65535, 1, "01",
                        "1B 58 00 00 00 00 00 00 00 00 02 4C FF FF 01 00 FF 00 17 00 00 00 00 00"},
        SingleWriteCase{"wordR65535", MemR, 65535, 1, "34 12",
                        "1B 58 00 00 00 00 00 00 00 00 02 08 FF FF 01 00 34 12 17 00 00 00 00 25"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BitWriteFrames, SelectorPerArea)
{
    const int selectors[] = {70, 72, 76, 86, 74, 84, 78, 80, 82};
    for (int m = MemI; m <= MemSC; ++m) {
        const FrameList frames = buildWriteFrames(makeRequest(m, 0x0102, 1, 1, hexBytes("01")));
        ASSERT_EQ(frames.size(), 1) << "memType " << m;
        EXPECT_EQ(quint8(frames[0].bytes[11]), selectors[m]);
        EXPECT_EQ(quint8(frames[0].bytes[12]), 0x02);
        EXPECT_EQ(quint8(frames[0].bytes[13]), 0x01);
    }
}

TEST(WordWriteFrames, ThreeWordsAsXRequestAndTextBuffer)
{
    const PlcVar request = makeRequest(MemR, 10, 3, 1, hexBytes("01 00 02 00 03 00"));
    const FrameList frames = buildWriteFrames(request);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].bytes, hexBytes("1B 58 00 00 00 00 00 00 00 00 02 08 0A 00 03 00 00 00 17 54 0E 00 00 DA"));
    EXPECT_EQ(frames[0].sendLength, 24);
    EXPECT_EQ(frames[1].bytes, hexBytes("1B 54 01 00 02 00 03 00 17 00 00 00 00 49"));
    EXPECT_EQ(frames[1].sendLength, 14);
    for (const SendFrame &f : frames) {
        EXPECT_EQ(f.replyLength, 15);
        EXPECT_EQ(f.replyDataOffset, 0);
        EXPECT_EQ(f.replyDataLength, 0);
        EXPECT_EQ(f.var.address, 10);
        EXPECT_EQ(f.var.data, request.data);
    }
}

TEST(WordWriteFrames, SelectorsOfTheWordAreas)
{
    for (auto [memType, selector] : {std::pair{MemAI, 10}, {MemAQ, 12}, {MemR, 8}}) {
        const FrameList frames = buildWriteFrames(makeRequest(memType, 0, 2, 1, hexBytes("01 00 02 00")));
        ASSERT_EQ(frames.size(), 2);
        EXPECT_EQ(quint8(frames[0].bytes[11]), selector);
    }
}

TEST(WordWriteFrames, LargestWriteAnnounces254Bytes)
{
    const FrameList frames = buildWriteFrames(makeRequest(MemR, 0, 123, 1, QByteArray(246, '\x5A')));
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(quint8(frames[0].bytes[19]), 0x54);
    EXPECT_EQ(quint8(frames[0].bytes[20]), 0xFE);
    EXPECT_EQ(quint8(frames[0].bytes[21]), 0x00);
    EXPECT_EQ(frames[1].bytes.size(), 254);
    EXPECT_EQ(frames[1].sendLength, 254);
}

TEST(WordWriteFrames, MissingWordsAreZero)
{
    // Two words announced, one and a half present: only the whole word is copied.
    const FrameList frames = buildWriteFrames(makeRequest(MemR, 0, 2, 1, hexBytes("11 22 33")));
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[1].bytes.mid(2, 4), hexBytes("11 22 00 00"));
}

TEST(WriteFrames, UnframeableRequestsGiveNoFrame)
{
    struct Case { const char *why; PlcVar request; };
    const Case cases[] = {
        {"memType 12", makeRequest(12, 0, 1, 1, hexBytes("01"))},
        {"memType -1", makeRequest(-1, 0, 1, 1, hexBytes("01"))},
        {"word count 0", makeRequest(MemR, 0, 0, 1)},
        {"word count -1", makeRequest(MemR, 0, -1, 1)},
        {"word count 124", makeRequest(MemR, 0, 124, 1, QByteArray(248, '\0'))},
        {"word count INT_MAX", makeRequest(MemAQ, 0, INT_MAX, 1)},
        // Cut to 16 bits these would write another element: 65536 as 0, -1 as 65535.
        {"bit number 65536", makeRequest(MemM, 65536, 1, 1, hexBytes("01"))},
        {"bit number -1", makeRequest(MemQ, -1, 1, 1, hexBytes("01"))},
        {"bit number INT_MIN", makeRequest(MemSC, INT_MIN, 1, 1, hexBytes("01"))},
        {"word index 65536", makeRequest(MemR, 65536, 1, 1, hexBytes("01 00"))},
        {"word index -1", makeRequest(MemAI, -1, 1, 1, hexBytes("01 00"))},
        {"multi-word index 65540", makeRequest(MemR, 65540, 2, 1, hexBytes("01 00 02 00"))},
        {"multi-word index INT_MAX", makeRequest(MemAQ, INT_MAX, 2, 1, hexBytes("01 00 02 00"))},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(buildWriteFrames(c.request).isEmpty()) << c.why;
        EXPECT_FALSE(canFrameWrite(c.request)) << c.why;
    }
    for (const PlcVar &ok : {makeRequest(MemQ, 0, 0, 1), makeRequest(MemR, 0, 1, 1), makeRequest(MemAI, 0, 123, 1),
                             makeRequest(MemR, 65535, 2, 1)}) {
        EXPECT_TRUE(canFrameWrite(ok));
        EXPECT_FALSE(buildWriteFrames(ok).isEmpty());
    }
}
