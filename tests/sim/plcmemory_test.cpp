// The simulated memory and the ramps that animate it.
#include "plcmemory.h"
#include "ramp.h"

#include <snpxdriver.h>

#include <gtest/gtest.h>

namespace {

// Checks that PlcMemory keeps the last element of an area and ignores access outside it, and that
// applyRamps steps words and bits in such a memory.
TEST(PlcMemory, OutOfRangeAccessIsHarmless)
{
    PlcMemory memory;
    struct Case { int memType; int index; };
    // 32768, 10001, 256 and 7680 are each one past the last element of their area, so an
    // off-by-one in a bounds check shows here.
    const Case cases[] = {{-1, 0}, {12, 0}, {MemR, -1}, {MemR, 32768}, {MemAI, 10001}, {MemI, 10000},
                          {MemT, 256}, {MemG, 7680}, {MemR, 0x7FFFFFFF}};
    for (const Case &c : cases) {
        memory.setWord(c.memType, c.index, 0xFFFF);
        memory.setBit(c.memType, c.index, true);
        EXPECT_EQ(memory.word(c.memType, c.index), 0) << c.memType << "/" << c.index;
        EXPECT_FALSE(memory.bit(c.memType, c.index)) << c.memType << "/" << c.index;
    }
    // A bit index is not a word index: word accessors ignore bit areas and the other way round.
    memory.setWord(MemI, 0, 1);
    memory.setBit(MemR, 0, true);
    EXPECT_FALSE(memory.bit(MemI, 0));
    EXPECT_EQ(memory.word(MemR, 0), 0);
}

TEST(PlcMemory, LastElementsAndClear)
{
    PlcMemory memory;
    memory.setBit(MemG, 7679, true);
    memory.setWord(MemAI, 10000, 0xABCD);
    memory.setWord(MemR, 32767, 1);
    EXPECT_TRUE(memory.bit(MemG, 7679));
    EXPECT_EQ(memory.word(MemAI, 10000), 0xABCD);
    // Bit 7679 is bit 7 of byte 959, as 959 * 8 + 7 = 7679, hence 80. Byte 960 lies past the area
    // and reads as 00.
    EXPECT_EQ(memory.bitBytes(MemG, 959, 2), QByteArray::fromHex("8000"));
    memory.clear();
    EXPECT_FALSE(memory.bit(MemG, 7679));
    EXPECT_EQ(memory.word(MemR, 32767), 0);
}

TEST(Ramp, WordsCountUpAndWrapBitsToggle)
{
    PlcMemory memory;
    memory.setWord(MemR, 0, 0xFFFE);
    // The last two ramps name an element and an area that do not exist; they must not disturb the
    // two before them.
    const QVector<Ramp> ramps = {{MemR, 0}, {MemQ, 3}, {MemR, 99999}, {-1, 0}};
    applyRamps(memory, ramps);
    EXPECT_EQ(memory.word(MemR, 0), 0xFFFF);
    EXPECT_TRUE(memory.bit(MemQ, 3));
    applyRamps(memory, ramps);
    EXPECT_EQ(memory.word(MemR, 0), 0);
    EXPECT_FALSE(memory.bit(MemQ, 3));
    EXPECT_FALSE(memory.bit(MemQ, 2));
    EXPECT_FALSE(memory.bit(MemQ, 4));
}

} // namespace
