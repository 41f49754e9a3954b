// The read plan as `snpx plan` learns it through the exports: blocks,
// their order and their bytes on the wire.
#include "readplan.h"

#include "linkfixture.h"

#include <gtest/gtest.h>

namespace {

// address counts from 0, unlike the range texts. count is in bytes for bit areas and in words for
// word areas: %M5:3 and %M12:4 lie within bits 4 to 14, so their block is bytes 0 and 1.
struct Block {
    int memType;
    int address;
    int count;
};

struct PlanCase {
    const char *name;
    QVector<const char *> reads;
    int blockSize;
    QVector<Block> blocks;
};

// Ranges share a block when their whole span fits the size: %R1:10 and %R20:5 cover words 0 to 23,
// 24 of 32 with the gap, while %R1:3 and %R10:5 would need 14 of 8. Bits may exceed the size by
// one byte: %I4:64 is bits 3 to 66, which touch bytes 0 to 8, and %I70 is bit 69, also in byte 8.
const PlanCase planCases[] = {
    {"BitsMergeIntoBytes", {"%M5:3", "%M12:4"}, 4, {{MemM, 0, 2}}},
    {"WordGapJoins", {"%R1:10", "%R20:5"}, 32, {{MemR, 0, 24}}},
    {"LongWordRangeIsCut", {"%R1:100"}, 32, {{MemR, 0, 32}, {MemR, 32, 32}, {MemR, 64, 32}, {MemR, 96, 4}}},
    {"SortedByAddress", {"%R10:5", "%R1:3"}, 8, {{MemR, 0, 3}, {MemR, 9, 5}}},
    {"TouchingPiecesOverLimitStayApart", {"%R1:3", "%R4:8"}, 8, {{MemR, 0, 3}, {MemR, 3, 8}}},
    {"UnalignedBitPieceTakesOneMoreByte", {"%I4:64", "%I70:1"}, 8, {{MemI, 0, 9}}},
    {"AreaOrder", {"%T1", "%G1", "%S1", "%AI1", "%I1", "%R1"}, 8,
     {{MemI, 0, 1}, {MemS, 0, 1}, {MemT, 0, 1}, {MemG, 0, 1}, {MemAI, 0, 1}, {MemR, 0, 1}}},
};

void PrintTo(const PlanCase &c, std::ostream *out) { *out << c.name; }

class ReadPlanTest : public ::testing::TestWithParam<PlanCase> {};

} // namespace

TEST_P(ReadPlanTest, BlocksAsTheDriverSendsThem)
{
    ASSERT_TRUE(builtDriver().isLoaded());
    const PlanCase &c = GetParam();
    QVector<AreaRange> reads;
    for (const char *text : c.reads)
        reads << range(text);
    SessionOptions options;
    options.blockSize = c.blockSize;
    QVector<PlanBlock> blocks;
    QString error;
    ASSERT_TRUE(discoverReadPlan(builtDriver().api(), options, reads, &blocks, &error)) << error.toStdString();
    // A wrong number of blocks must end the test here, since the loop indexes both lists by the
    // same i.
    ASSERT_EQ(blocks.size(), c.blocks.size());
    for (int i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks.at(i).memType, c.blocks.at(i).memType);
        EXPECT_EQ(blocks.at(i).address, c.blocks.at(i).address);
        EXPECT_EQ(blocks.at(i).count, c.blocks.at(i).count);
        // A bit area's count is already in bytes, while a word takes two: 24 words of %R give 48
        // data bytes and a 63-byte reply.
        const int dataBytes = isBitArea(blocks.at(i).memType) ? blocks.at(i).count : 2 * blocks.at(i).count;
        EXPECT_EQ(blocks.at(i).requestBytes, 24);
        EXPECT_EQ(blocks.at(i).replyBytes, 15 + dataBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ReadPlanTest, ::testing::ValuesIn(planCases),
                         [](const ::testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });

// %R10:5 is words 9 to 13 and %R12:1 is word 11, so block 1 serves both and carries the address
// text of %R10. %R1:3 is listed after %R10:5 but sorts first, as block 0.
TEST(ReadPlan, BlockOpenedByLaterVariableNamesItAndServesBoth)
{
    ASSERT_TRUE(builtDriver().isLoaded());
    const QVector<AreaRange> reads = {range("%R10:5"), range("%R1:3"), range("%R12:1")};
    SessionOptions options;
    options.blockSize = 8;
    QVector<PlanBlock> blocks;
    QString error;
    ASSERT_TRUE(discoverReadPlan(builtDriver().api(), options, reads, &blocks, &error)) << error.toStdString();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks.at(0).text2, QStringLiteral("1"));
    EXPECT_EQ(blocks.at(1).text2, QStringLiteral("10"));
    EXPECT_FALSE(blocks.at(0).serves(reads.at(0)));
    EXPECT_TRUE(blocks.at(1).serves(reads.at(0)));
    EXPECT_TRUE(blocks.at(1).serves(reads.at(2)));
}

TEST(ReadPlan, ByteSumFramesAreShorterAndNeedNoAttach)
{
    ASSERT_TRUE(builtDriver().isLoaded());
    SessionOptions options;
    options.sumFraming = true;
    QVector<PlanBlock> blocks;
    QString error;
    ASSERT_TRUE(discoverReadPlan(builtDriver().api(), options, {range("%R1:4"), range("%G1:40")}, &blocks, &error))
        << error.toStdString();
    ASSERT_EQ(blocks.size(), 2);
    // %G goes first though listed second. Its 40 bits make 5 data bytes, and the 4 words of %R
    // make 8.
    EXPECT_EQ(blocks.at(0).memType, MemG);
    EXPECT_EQ(blocks.at(0).requestBytes, 22);
    EXPECT_EQ(blocks.at(0).replyBytes, 15 + 5);
    EXPECT_EQ(blocks.at(1).replyBytes, 15 + 8);
}
