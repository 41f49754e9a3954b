#include "sumframe.h"
#include "testbytes.h"

#include <gtest/gtest.h>

#include <climits>

TEST(SumFrame, DocumentedReadOfFourWords)
{
    PlcVar v = makeRequest(MemR, 0, 4);
    v.hostId0 = 1;
    v.deviceNo = 1;
    v.station = 1;
    const QVector<SendFrame> frames = buildSumReadFrame(v);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].bytes, hexBytes("16 01 00 01 01 00 0B 00 00 00 00 00 04 00 00 00 00 00 00 00 00 28"));
    EXPECT_EQ(frames[0].sendLength, 22);
    EXPECT_EQ(frames[0].replyLength, 23);
    EXPECT_EQ(frames[0].replyDataOffset, 9);
    EXPECT_EQ(frames[0].replyDataLength, 8);
}

TEST(SumFrame, FieldsAreBigEndianLowBits)
{
    PlcVar v = makeRequest(0x0102, 0x03040506, 0x10708, 1, hexBytes("AA BB"));
    v.hostId0 = 0x1FF;
    v.deviceNo = 7;
    v.station = 9;
    v.param1 = 0x0A0B0C0D;
    v.param2 = -1;
    const QByteArray b = buildSumWriteFrame(v).value(0).bytes;
    EXPECT_EQ(b, hexBytes("18 FF 01 07 09 01 02 03 04 05 06 07 08 0A 0B 0C 0D FF FF FF FF AA BB")
                     + QByteArray(1, char(byteSum(b.constData(), 23))));
}

TEST(SumFrame, WriteCarriesAllDataAndItsSum)
{
    // More data than count calls for: all of it travels.
    const PlcVar v = makeRequest(MemR, 0, 1, 1, hexBytes("01 02 03 04"));
    const SendFrame f = buildSumWriteFrame(v).value(0);
    ASSERT_EQ(f.bytes.size(), 26);
    EXPECT_EQ(quint8(f.bytes[0]), 26);
    EXPECT_EQ(f.bytes.mid(21, 4), hexBytes("01 02 03 04"));
    EXPECT_EQ(quint8(f.bytes[25]), byteSum(f.bytes.constData(), 25));
    EXPECT_EQ(f.sendLength, 26);
    EXPECT_EQ(f.replyLength, 15);
    EXPECT_EQ(f.replyDataOffset, 0);
    EXPECT_EQ(f.replyDataLength, 0);
    EXPECT_EQ(f.var.data, v.data);
}

TEST(SumFrame, TwoByteWriteIsTwentyFourBytes)
{
    const SendFrame f = buildSumWriteFrame(makeRequest(MemR, 0, 1, 1, hexBytes("34 12"))).value(0);
    EXPECT_EQ(f.bytes.size(), 24);
    EXPECT_EQ(quint8(f.bytes[0]), 24);
}

TEST(SumFrame, LengthByteWrapsAbove255)
{
    const SendFrame f = buildSumWriteFrame(makeRequest(MemR, 0, 150, 1, QByteArray(300, '\1'))).value(0);
    EXPECT_EQ(f.bytes.size(), 322);
    EXPECT_EQ(quint8(f.bytes[0]), 322 % 256);
}

TEST(SumFrame, ReadReplyShapes)
{
    struct Case { int memType; int count; int replyLength; int dataOffset; int dataLength; };
    const Case cases[] = {
        {MemG, 5, 20, 9, 5},
        {MemR, 4, 23, 9, 8},
        // A code that names no area: a 15-byte reply without data.
        {12, 5, 15, 0, 0},
        {-1, 5, 15, 0, 0},
    };
    for (const Case &c : cases) {
        const QVector<SendFrame> frames = buildSumReadFrame(makeRequest(c.memType, 0, c.count));
        ASSERT_EQ(frames.size(), 1) << "memType " << c.memType;
        EXPECT_EQ(frames[0].replyLength, c.replyLength) << "memType " << c.memType;
        EXPECT_EQ(frames[0].replyDataOffset, c.dataOffset) << "memType " << c.memType;
        EXPECT_EQ(frames[0].replyDataLength, c.dataLength) << "memType " << c.memType;
    }
}

TEST(SumFrame, ReadCountsTheCountFieldCannotCarry)
{
    EXPECT_TRUE(buildSumReadFrame(makeRequest(MemR, 0, -1)).isEmpty());
    EXPECT_TRUE(buildSumReadFrame(makeRequest(MemR, 0, INT_MAX)).isEmpty());
}

TEST(SumFrame, NegativeAddressesAreNeverFramed)
{
    // The address field has 32 bits: 65536 and INT_MAX travel as they are,
    // while -1 would go out as FF FF FF FF.
    struct Case { int address; const char *field; };
    for (const Case &c : {Case{0, "00 00 00 00"}, {65536, "00 01 00 00"}, {INT_MAX, "7F FF FF FF"}}) {
        for (int memType : {MemM, MemR}) {
            EXPECT_EQ(buildSumReadFrame(makeRequest(memType, c.address, 1)).value(0).bytes.mid(7, 4),
                      hexBytes(c.field));
            const PlcVar write = makeRequest(memType, c.address, 1, 1, hexBytes("01 00"));
            EXPECT_TRUE(canFrameSumWrite(write));
            EXPECT_EQ(buildSumWriteFrame(write).value(0).bytes.mid(7, 4), hexBytes(c.field));
        }
    }
    for (int address : {-1, -8, INT_MIN}) {
        for (int memType : {int(MemM), int(MemR), 12}) {
            EXPECT_TRUE(buildSumReadFrame(makeRequest(memType, address, 1)).isEmpty()) << address;
            const PlcVar write = makeRequest(memType, address, 1, 1, hexBytes("01 00"));
            EXPECT_FALSE(canFrameSumWrite(write)) << address;
            EXPECT_TRUE(buildSumWriteFrame(write).isEmpty()) << address;
        }
    }
}
