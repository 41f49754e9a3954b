#include "registerimage.h"
#include "testbytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

namespace {

class ImageTest : public ::testing::Test {
protected:
    std::unique_ptr<RegisterImage> image = std::make_unique<RegisterImage>();

    QByteArray read(int memType, qint64 first, qint64 count)
    {
        QByteArray out;
        image->copyOut(memType, first, count, out);
        return out;
    }
    void write(int memType, int address, int count, const QByteArray &data)
    {
        image->writeThrough(makeRequest(memType, address, count, 1, data));
    }
    // Every byte of every area, to show that nothing else changed.
    QByteArray snapshot()
    {
        QByteArray all;
        for (int m = 0; m < MemTypeCount; ++m)
            all += read(m, 0, areaCapacity(m));
        return all;
    }
};

} // namespace

TEST_F(ImageTest, ZeroAfterConstruction)
{
    for (int m = 0; m < MemTypeCount; ++m) {
        const int capacity = areaCapacity(m);
        EXPECT_EQ(read(m, 0, capacity), QByteArray(isWordMemType(m) ? 2 * capacity : capacity, '\0')) << m;
    }
}

TEST_F(ImageTest, Capacities)
{
    const int expected[] = {10000, 10000, 10000, 7680, 256, 256, 256, 256, 256, 10001, 10001, 32768};
    for (int m = 0; m < MemTypeCount; ++m)
        EXPECT_EQ(areaCapacity(m), expected[m]);
    EXPECT_EQ(areaCapacity(12), 0);
    EXPECT_EQ(areaCapacity(-1), 0);
}

TEST_F(ImageTest, BitsPackLeastSignificantFirst)
{
    write(MemM, 9, 1, hexBytes("01"));
    // Bit 9 is the value 2 of the second byte; a bit read of 16 shows only it.
    QByteArray expected(16, '\0');
    expected[9] = 1;
    EXPECT_EQ(read(MemM, 0, 16), expected);
    // Reading back through a reply-sized byte view of the area.
    BitArea m = image->bitArea(MemM);
    EXPECT_EQ(m.bytes[0], 0);
    EXPECT_EQ(m.bytes[1], 2);
}

TEST_F(ImageTest, OnlyByteValueOneSetsABit)
{
    write(MemQ, 0, 4, hexBytes("01 01 01 01"));
    write(MemQ, 0, 4, hexBytes("FF 02 00 01"));
    EXPECT_EQ(read(MemQ, 0, 4), hexBytes("00 00 00 01"));
}

TEST_F(ImageTest, WordsLowByteFirst)
{
    write(MemR, 0, 1, hexBytes("34 12"));
    EXPECT_EQ(image->wordArea(MemR).words[0], 0x1234);
    EXPECT_EQ(read(MemR, 0, 1), hexBytes("34 12"));
}

TEST_F(ImageTest, ShortDataLeavesElementsWithoutData)
{
    write(MemR, 0, 1, hexBytes("AA BB"));
    write(MemR, 0, 1, hexBytes("34")); // one byte: the word stays
    EXPECT_EQ(read(MemR, 0, 1), hexBytes("AA BB"));

    write(MemI, 0, 3, hexBytes("01 01 01"));
    write(MemI, 0, 3, hexBytes("00 00")); // count 3, two bytes: the third bit stays
    EXPECT_EQ(read(MemI, 0, 3), hexBytes("00 00 01"));

    write(MemAI, 0, 2, hexBytes("01 02 03")); // an odd last byte is ignored
    EXPECT_EQ(read(MemAI, 0, 2), hexBytes("01 02 00 00"));
}

TEST_F(ImageTest, UnknownCodesChangeNothing)
{
    const QByteArray before = snapshot();
    for (int m : {12, -1, INT_MAX, INT_MIN})
        write(m, 0, 4, hexBytes("01 01 01 01"));
    EXPECT_EQ(snapshot(), before);
    QByteArray values = hexBytes("AA BB");
    image->copyOut(12, 0, 2, values);
    EXPECT_EQ(values, hexBytes("AA BB"));
}

TEST_F(ImageTest, LastElementsOfEachArea)
{
    write(MemAI, 10000, 1, hexBytes("01 02"));
    write(MemAQ, 10000, 1, hexBytes("03 04"));
    write(MemT, 255, 1, hexBytes("01"));
    write(MemR, 32767, 1, hexBytes("05 06"));
    EXPECT_EQ(read(MemAI, 10000, 1), hexBytes("01 02"));
    EXPECT_EQ(read(MemAQ, 10000, 1), hexBytes("03 04"));
    EXPECT_EQ(read(MemT, 255, 1), hexBytes("01"));
    EXPECT_EQ(read(MemR, 32767, 1), hexBytes("05 06"));
}

// Ranges that reach past an area: the part inside is stored or read, the rest
// dropped, and nothing outside the area changes.
TEST_F(ImageTest, StoresReachingPastTheEndAreClipped)
{
    write(MemT, 254, 4, hexBytes("01 01 01 01"));
    EXPECT_EQ(read(MemT, 254, 2), hexBytes("01 01"));
    write(MemAI, 10000, 3, hexBytes("01 00 02 00 03 00"));
    EXPECT_EQ(read(MemAI, 10000, 1), hexBytes("01 00"));

    QByteArray expected = snapshot();
    for (int m = 0; m < MemTypeCount; ++m) {
        const int cap = areaCapacity(m);
        const QByteArray ones(64, '\1');
        for (qint64 first : {qint64(cap), qint64(cap) + 1, qint64(INT_MAX), qint64(-1), qint64(INT_MIN)})
            for (qint64 count : {qint64(1), qint64(64), qint64(INT_MAX), qint64(0), qint64(-1), qint64(INT_MIN)}) {
                if (isBitMemType(m))
                    storeBits(image->bitArea(m), first, ones, count);
                else
                    storeWords(image->wordArea(m), first, ones, count);
                storeAreaBytes(image->bitArea(m), first, ones, count);
            }
    }
    EXPECT_EQ(snapshot(), expected);
}

TEST_F(ImageTest, HugeCountsStopAtTheData)
{
    // A count near INT_MAX with a short data array writes just the data.
    write(MemR, 10, INT_MAX, hexBytes("01 00 02 00"));
    EXPECT_EQ(read(MemR, 9, 4), hexBytes("00 00 01 00 02 00 00 00"));
}

TEST_F(ImageTest, CopyOutIsClippedAndKeepsOtherBytes)
{
    write(MemR, 32767, 1, hexBytes("05 06"));
    // Two words asked from the last one: one comes out, the array does not grow for the other.
    QByteArray values;
    image->copyOut(MemR, 32767, 2, values);
    EXPECT_EQ(values, hexBytes("05 06"));

    // Bytes beyond the range keep their values.
    QByteArray longer = hexBytes("AA AA AA AA AA AA AA AA AA AA");
    image->copyOut(MemR, 32767, 1, longer);
    EXPECT_EQ(longer, hexBytes("05 06 AA AA AA AA AA AA AA AA"));

    // Ranges wholly outside, negative or empty leave the array alone, even for huge counts.
    for (qint64 first : {qint64(32768), qint64(-1), qint64(INT_MAX)})
        for (qint64 count : {qint64(1), qint64(INT_MAX), qint64(-1)}) {
            QByteArray v = hexBytes("AA");
            image->copyOut(MemR, first, count, v);
            image->copyOut(MemI, first, count, v);
            EXPECT_EQ(v, hexBytes("AA")) << first << " " << count;
        }
    QByteArray big;
    image->copyOut(MemM, 0, INT_MAX, big);
    EXPECT_EQ(big.size(), 10000);
}
