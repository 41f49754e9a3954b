// The simulator's memory spans what the driver's register image does, area
// by area, and packs bits the same way; this binary links both, as the
// simulator's fuzz replay does.
#include "plcmemory.h"
#include "registerimage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AreaTables, SimulatorMemoryEndsWhereTheImageDoes)
{
    PlcMemory memory;
    for (int m = 0; m < MemTypeCount; ++m) {
        const int last = areaCapacity(m) - 1;
        ASSERT_GT(last, 0) << m;
        if (isBitMemType(m)) {
            memory.setBit(m, last, true);
            memory.setBit(m, last + 1, true);
            EXPECT_TRUE(memory.bit(m, last)) << m;
            EXPECT_FALSE(memory.bit(m, last + 1)) << m;
            std::vector<quint8> image(bitAreaBytes(areaCapacity(m)), 0);
            storeBits(BitArea{image.data(), areaCapacity(m)}, last, QByteArray(1, '\x01'), 1);
            EXPECT_EQ(memory.bitBytes(m, last / 8, 1), QByteArray(1, char(image.back()))) << m;
        } else {
            memory.setWord(m, last, 0xBEEF);
            memory.setWord(m, last + 1, 0xBEEF);
            EXPECT_EQ(memory.word(m, last), 0xBEEF) << m;
            EXPECT_EQ(memory.word(m, last + 1), 0) << m;
        }
    }
}

} // namespace
