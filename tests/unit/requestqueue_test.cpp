#include "requestqueue.h"
#include "testbytes.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

PlcVar write(int memType, int address, int count, const char *data, int station = 1)
{
    PlcVar v = makeRequest(memType, address, count, 1, hexBytes(data));
    v.station = station;
    return v;
}

PlcVar onceRead(int memType, const char *text, int count)
{
    PlcVar v = makeRequest(memType, 0, count);
    v.text2 = QString::fromLatin1(text);
    v.hostId0 = 4;
    v.hostId1 = 9;
    v.param1 = 5;
    v.param2 = 6;
    v.station = 99;
    return v;
}

OnceReadSettings onceSettings(int blockSize)
{
    OnceReadSettings s;
    s.blockSize = blockSize;
    s.multiStation = 0;
    s.defaultStation = 2;
    return s;
}

int indexOf(const PlcVar &v) { return v.text2.toInt() - 1; }

} // namespace

TEST(WriteQueue, LaterWriteToTheSameTargetReplacesTheQueuedOne)
{
    QList<PlcVar> q;
    queueWrite(q, write(MemR, 0, 1, "01 00"), false);      // W0, in flight
    queueWrite(q, write(MemR, 10, 1, "02 00"), false);     // W1
    EXPECT_EQ(queueWrite(q, write(MemR, 10, 1, "03 00"), false), 2);
    EXPECT_EQ(q[1].data, hexBytes("03 00"));
}

TEST(WriteQueue, FirstEntryIsNeverMerged)
{
    QList<PlcVar> q;
    queueWrite(q, write(MemR, 10, 1, "01 00"), false);
    queueWrite(q, write(MemR, 11, 1, "02 00"), false);
    EXPECT_EQ(queueWrite(q, write(MemR, 10, 1, "03 00"), false), 3);
    EXPECT_EQ(q[0].data, hexBytes("01 00"));
    EXPECT_EQ(q[2].data, hexBytes("03 00"));
}

TEST(WriteQueue, MatchNeedsStationTypeAddressAndCount)
{
    QList<PlcVar> q;
    queueWrite(q, write(MemR, 0, 1, "00 00"), false);
    queueWrite(q, write(MemR, 10, 1, "01 00"), false);
    for (const PlcVar &other : {write(MemR, 10, 1, "02 00", 2), write(MemAQ, 10, 1, "02 00"),
                                write(MemR, 11, 1, "02 00"), write(MemR, 10, 2, "02 00 00 00")})
        queueWrite(q, other, false);
    EXPECT_EQ(q.size(), 6);
    EXPECT_EQ(q[1].data, hexBytes("01 00"));
}

TEST(WriteQueue, ForceAppendsEvenWhenMatched)
{
    QList<PlcVar> q;
    queueWrite(q, write(MemR, 0, 1, "00 00"), false);
    queueWrite(q, write(MemR, 10, 1, "01 00"), false);
    EXPECT_EQ(queueWrite(q, write(MemR, 10, 1, "02 00"), true), 3);
}

TEST(WriteQueue, CapDropsUnmatchedRequestsOnly)
{
    QList<PlcVar> q;
    for (int i = 0; i < kQueueCapacity; ++i)
        queueWrite(q, write(MemR, i, 1, "00 00"), false);
    ASSERT_EQ(q.size(), 1024);
    EXPECT_EQ(queueWrite(q, write(MemR, 5000, 1, "01 00"), false), 1024);
    // An update of a queued write still lands.
    EXPECT_EQ(queueWrite(q, write(MemR, 7, 1, "07 00"), false), 1024);
    EXPECT_EQ(q[7].data, hexBytes("07 00"));
    // Forced appends stop there too.
    EXPECT_EQ(queueWrite(q, write(MemR, 5000, 1, "01 00"), true), 1024);
    EXPECT_EQ(q.last().address, kQueueCapacity - 1);
}

TEST(OnceReadQueue, DirectAppendsUnchangedUpToTheCap)
{
    QList<PlcVar> q;
    PlcVar r = onceRead(MemR, "0", -7); // appended as it is, whatever it holds
    for (int i = 0; i < kQueueCapacity; ++i)
        ASSERT_EQ(queueDirectOnceRead(q, r), i + 1);
    EXPECT_EQ(q.last().count, -7);
    EXPECT_EQ(q.last().param1, 5);
    r.address = 77;
    EXPECT_EQ(queueDirectOnceRead(q, r), kQueueCapacity);
    EXPECT_EQ(q.last().address, 0);
}

TEST(OnceReadQueue, BitRangeBecomesByteBlocks)
{
    QList<PlcVar> q;
    PlcVar r = onceRead(MemM, "13", 10);
    EXPECT_EQ(queueOnceRead(q, r, indexOf(r), onceSettings(8)), 1);
    EXPECT_EQ(q[0].address, 8);
    EXPECT_EQ(q[0].count, 2);
}

TEST(OnceReadQueue, WordRangeCutIntoBlocksAndRecordRewritten)
{
    QList<PlcVar> q;
    PlcVar r = onceRead(MemR, "1", 20);
    EXPECT_EQ(queueOnceRead(q, r, indexOf(r), onceSettings(8)), 3);
    const int addresses[] = {0, 8, 16};
    const int counts[] = {8, 8, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(q[i].address, addresses[i]);
        EXPECT_EQ(q[i].count, counts[i]);
        EXPECT_EQ(q[i].hostId0, 4);
        EXPECT_EQ(q[i].hostId1, 9);
        EXPECT_EQ(q[i].station, 2);
        EXPECT_EQ(q[i].param1, 0);
    }
    // The host's record shows the last block.
    EXPECT_EQ(r.address, 16);
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.param1, 0);
    EXPECT_EQ(r.param2, 0);
    EXPECT_EQ(r.station, 2);
}

TEST(OnceReadQueue, EvenCountEndsWithAFullBlock)
{
    QList<PlcVar> q;
    PlcVar r = onceRead(MemR, "1", 16);
    EXPECT_EQ(queueOnceRead(q, r, indexOf(r), onceSettings(8)), 2);
    EXPECT_EQ(q[1].count, 8);
}

TEST(OnceReadQueue, SameRequestTwiceAddsNothing)
{
    QList<PlcVar> q;
    PlcVar r = onceRead(MemR, "1", 20);
    queueOnceRead(q, r, indexOf(r), onceSettings(8));
    PlcVar again = onceRead(MemR, "1", 20);
    EXPECT_EQ(queueOnceRead(q, again, indexOf(again), onceSettings(8)), 3);
    // Other ids are another host request.
    PlcVar other = onceRead(MemR, "1", 20);
    other.hostId1 = 10;
    EXPECT_EQ(queueOnceRead(q, other, indexOf(other), onceSettings(8)), 6);
}

TEST(OnceReadQueue, CountZero)
{
    QList<PlcVar> q;
    PlcVar midByte = onceRead(MemM, "4", 0); // bit 3: its byte is still read
    EXPECT_EQ(queueOnceRead(q, midByte, indexOf(midByte), onceSettings(8)), 1);
    PlcVar onBoundary = onceRead(MemM, "9", 0);
    EXPECT_EQ(queueOnceRead(q, onBoundary, indexOf(onBoundary), onceSettings(8)), 1);
    PlcVar words = onceRead(MemR, "1", 0);
    EXPECT_EQ(queueOnceRead(q, words, indexOf(words), onceSettings(8)), 1);
}

TEST(OnceReadQueue, StationKeptOnMultiStationLinks)
{
    QList<PlcVar> q;
    PlcVar r = onceRead(MemR, "1", 1);
    OnceReadSettings s = onceSettings(8);
    s.multiStation = 1;
    queueOnceRead(q, r, indexOf(r), s);
    EXPECT_EQ(q[0].station, 99);
}

TEST(OnceReadQueue, RefusedRequestsChangeNothing)
{
    QList<PlcVar> q;
    PlcVar negative = onceRead(MemR, "1", -5);
    EXPECT_EQ(queueOnceRead(q, negative, indexOf(negative), onceSettings(8)), 0);
    EXPECT_EQ(negative.param1, 5);
    PlcVar r = onceRead(MemR, "1", 5);
    EXPECT_EQ(queueOnceRead(q, r, indexOf(r), onceSettings(0)), 0);
    EXPECT_EQ(r.station, 99);
}

TEST(OnceReadQueue, HugeRangesAreBounded)
{
    // Clipped to %R: 32768 words in blocks of 1 stop at the queue's capacity.
    QList<PlcVar> q;
    PlcVar r = onceRead(MemR, "1", INT_MAX);
    EXPECT_EQ(queueOnceRead(q, r, indexOf(r), onceSettings(1)), kQueueCapacity);
    // Clipped to %T: 32 bytes.
    QList<PlcVar> t;
    PlcVar bits = onceRead(MemT, "1", INT_MAX);
    EXPECT_EQ(queueOnceRead(t, bits, indexOf(bits), onceSettings(8)), 4);
    EXPECT_EQ(t[3].address, 192);
    EXPECT_EQ(t[3].count, 8);
    // A code that names no area keeps its address; blocks stop where addresses end.
    QList<PlcVar> u;
    PlcVar unknown = onceRead(12, "1", INT_MAX);
    EXPECT_EQ(queueOnceRead(u, unknown, indexOf(unknown), onceSettings(INT_MAX / 2)), 3);
    EXPECT_EQ(u[2].address, INT_MAX - 1);
    EXPECT_EQ(u[2].count, 1);
    QList<PlcVar> w;
    PlcVar unknownSmallBlocks = onceRead(12, "1", INT_MAX);
    EXPECT_EQ(queueOnceRead(w, unknownSmallBlocks, indexOf(unknownSmallBlocks), onceSettings(1)), kQueueCapacity);
    // A full queue takes nothing new.
    PlcVar more = onceRead(MemR, "1", 4);
    more.hostId0 = 1;
    EXPECT_EQ(queueOnceRead(q, more, indexOf(more), onceSettings(8)), kQueueCapacity);
}
