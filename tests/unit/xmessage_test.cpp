#include "bcc.h"
#include "frames.h"
#include "testbytes.h"
#include "xmessage.h"

#include <gtest/gtest.h>

TEST(SegmentSelector, ReadAndWriteTables)
{
    const int read[] = {16, 18, 22, 56, 20, 30, 24, 26, 28, 10, 12, 8};
    const int write[] = {70, 72, 76, 86, 74, 84, 78, 80, 82, 10, 12, 8};
    for (int m = 0; m < MemTypeCount; ++m) {
        EXPECT_EQ(segmentSelector(m, SegmentDirection::Read), read[m]) << "memType " << m;
        EXPECT_EQ(segmentSelector(m, SegmentDirection::Write), write[m]) << "memType " << m;
    }
    for (int m : {-1, 12, 255, INT_MIN, INT_MAX})
        EXPECT_EQ(segmentSelector(m, SegmentDirection::Read), -1) << "memType " << m;
}

TEST(AttachFrame, IsTheDocumentedRequest)
{
    const SendFrame f = buildAttachFrame();
    EXPECT_EQ(f.bytes, hexBytes("1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 79"));
    EXPECT_EQ(f.sendLength, 24);
    EXPECT_EQ(f.replyLength, 24);
    EXPECT_EQ(f.replyDataOffset, 0);
    EXPECT_EQ(f.replyDataLength, 0);
    // The frame carries an empty request.
    EXPECT_EQ(f.var.memType, 0);
    EXPECT_EQ(f.var.direction, 0);
    EXPECT_TRUE(f.var.text1.isEmpty() && f.var.text2.isEmpty() && f.var.data.isEmpty());
}

TEST(XRequest, BccFollowsEveryHeaderByte)
{
    XRequest x;
    x.code = SnpxRequestCode::Read;
    x.selector = 8;
    x.offset = 0x1234;
    x.length = 0x10005; // only the low 16 bits travel
    const QByteArray bytes = buildXRequest(x);
    ASSERT_EQ(bytes.size(), 24);
    EXPECT_EQ(quint8(bytes[12]), 0x34);
    EXPECT_EQ(quint8(bytes[13]), 0x12);
    EXPECT_EQ(quint8(bytes[14]), 0x05);
    EXPECT_EQ(quint8(bytes[15]), 0x00);
    EXPECT_EQ(quint8(bytes[23]), computeBcc(bytes.constData(), 23));
}

TEST(TextBuffer, LayoutAroundTheData)
{
    const QByteArray bytes = buildTextBuffer(hexBytes("01 00 02 00 03 00"));
    EXPECT_EQ(bytes, hexBytes("1B 54 01 00 02 00 03 00 17 00 00 00 00 49"));
}
