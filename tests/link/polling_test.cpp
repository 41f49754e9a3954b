// Cyclic polling end to end: what the host reads out of the driver's image
// equals the simulated PLC's memory, for every area, at area ends, and for
// plans cut into many blocks; and it follows when the memory changes.
#include "linkfixture.h"

#include <gtest/gtest.h>

namespace {

// Bytes 0x00 and 0xFF among the values: a line that mangled either would show.
void fillMemory(PlcMemory &memory, const QVector<AreaRange> &reads, quint32 seed)
{
    quint32 state = seed;
    for (const AreaRange &r : reads) {
        for (int i = 0; i < r.count; ++i) {
            state = state * 1664525u + 1013904223u;
            const int index = r.address - 1 + i;
            if (isBitArea(r.memType)) {
                memory.setBit(r.memType, index, (state >> 28) & 1);
            } else {
                static const quint16 edges[] = {0x0000, 0xFFFF, 0x00FF, 0xFF00, 0x1B17};
                const quint16 value = (state >> 29) < 5 ? edges[state >> 29] : static_cast<quint16>(state >> 8);
                memory.setWord(r.memType, index, value);
            }
        }
    }
}

QVector<AreaRange> everyArea()
{
    return {range("%I1:40"),   range("%Q5:13"),   range("%M9993:8"),    range("%G7670:11"),
            range("%T1:256"),  range("%S250:7"),  range("%SA1"),        range("%SB17:16"),
            range("%SC256"),   range("%AI1:5"),   range("%AI10001"),    range("%AQ9990:12"),
            range("%R1:70"),   range("%R32768")};
}

} // namespace

class PollingTest : public LinkFixture, public ::testing::WithParamInterface<int> {};

TEST_P(PollingTest, PolledValuesEqualMemoryAndFollowChanges)
{
    const QVector<AreaRange> reads = everyArea();
    SessionOptions options = fastOptions();
    options.replyTimeoutMs = 1000;
    options.blockSize = GetParam();
    startLink(SimOptions(), options, reads);
    fillMemory(plc->memory(), reads, 7);
    ASSERT_TRUE(waitCycles(2));
    expectValuesMatchMemory(reads);

    fillMemory(plc->memory(), reads, 12345);
    ASSERT_TRUE(waitCycles(2));
    expectValuesMatchMemory(reads);

    const SessionStats s = session->stats();
    EXPECT_EQ(s.attaches, 1u);
    EXPECT_GE(s.goodReplies, s.readCycles);
    EXPECT_GT(s.bytesReceived, 0u);
}

// 32: a few merged blocks; 3 and 1: long variables cut into many small blocks.
INSTANTIATE_TEST_SUITE_P(BlockSizes, PollingTest, ::testing::Values(32, 3, 1));

using ByteSumLinkTest = LinkFixture;

TEST_F(ByteSumLinkTest, PollsAndWritesWithoutAttach)
{
    const QVector<AreaRange> reads = {range("%R1:10"), range("%I1:24"), range("%AQ3:2"), range("%G9:4")};
    SimOptions sim;
    sim.sumFraming = true;
    SessionOptions options = fastOptions();
    options.replyTimeoutMs = 1000;
    options.sumFraming = true;
    startLink(sim, options, reads,
              {assignment("%R5=0x1234"), assignment("%R20=1,2,3"), assignment("%Q7=1")});
    plc->memory().setWord(MemAQ, 2, 0xBEEF);
    plc->memory().setBit(MemI, 17, true);
    plc->memory().setBit(MemG, 10, true);

    ASSERT_TRUE(waitUntil([this] {
        PlcMemory &m = plc->memory();
        return m.word(MemR, 4) == 0x1234 && m.word(MemR, 19) == 1 && m.word(MemR, 20) == 2
            && m.word(MemR, 21) == 3 && m.bit(MemQ, 6);
    }));
    ASSERT_TRUE(waitCycles(2));
    expectValuesMatchMemory(reads);
    const SessionStats s = session->stats();
    EXPECT_EQ(s.attachAttempts, 0u);
    EXPECT_EQ(s.giveUps(), 0u);
}
