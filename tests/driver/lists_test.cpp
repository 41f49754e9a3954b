// The list exports as a host calls them: the plan rebuild and its effects,
// the write and one-shot queues, and the caps on work.
#include "testhost.h"

#include <gtest/gtest.h>

#include <climits>

TEST(ReadPlan, RebuildReturnsTheBlockCountAndAppendsFollow)
{
    TestHost host;
    ScreenItems items;
    items.add(MemR, "1", 10);
    items.add(MemR, "20", 5);
    items.add(MemM, "1", 8);
    QList<ReadItem *> l = items.list();
    EXPECT_EQ(ReCreatReadVarList(&l), 2);
    EXPECT_EQ(host.info.readCycleDone, 0);
    PlcVar extra = hostRequest(MemAI, "1", 1);
    EXPECT_EQ(AddListReadVar(&extra), 3);
    // A rebuild drops what AddListReadVar added before it.
    EXPECT_EQ(ReCreatReadVarList(&l), 2);
}

TEST(ReadPlan, PlannedBlocksArePolledInOrder)
{
    TestHost host;
    host.attach();
    ScreenItems items;
    items.add(MemR, "1", 10);
    items.add(MemQ, "3", 2);
    QList<ReadItem *> l = items.list();
    ASSERT_EQ(ReCreatReadVarList(&l), 2);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.frame()->var.memType, MemQ);
    EXPECT_EQ(host.frame()->var.hostId1, -1);
    host.answerGood();
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.frame()->bytes, hexBytes("1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD"));
}

TEST(ReadPlan, EmptyItemListEmptiesThePlanOnly)
{
    TestHost host;
    PlcVar r = hostRequest(MemR, "1", 1);
    AddListReadVar(&r);
    host.info.readCycleDone = 1;
    QList<ReadItem *> none;
    EXPECT_EQ(ReCreatReadVarList(&none), 0);
    EXPECT_EQ(host.info.readCycleDone, 1);
    EXPECT_EQ(AddListReadVar(&r), 1);
}

TEST(ReadPlan, MultiStationLinksHaveNoPlan)
{
    LinkSettings s;
    s.multiStation = 1;
    TestHost host(s);
    host.info.readCycleDone = 1;
    ScreenItems items;
    items.add(MemR, "1", 10);
    QList<ReadItem *> l = items.list();
    EXPECT_EQ(ReCreatReadVarList(&l), 0);
    EXPECT_EQ(host.info.readCycleDone, 0);
}

TEST(ReadPlan, BlockSizeBelowOneKeepsThePlan)
{
    TestHost host;
    ScreenItems items;
    items.add(MemR, "1", 10);
    QList<ReadItem *> l = items.list();
    ASSERT_EQ(ReCreatReadVarList(&l), 1);
    host.info.blockSize = 0;
    EXPECT_EQ(ReCreatReadVarList(&l), 1);
    host.info.blockSize = -3;
    EXPECT_EQ(ReCreatReadVarList(&l), 1);
}

TEST(ReadPlan, ItemsThatNameNothingGiveNoBlockAndHugeOnesAreClipped)
{
    TestHost host;
    ScreenItems bad;
    for (const char *text : {"0", "-3", "", "abc", "2147483648"})
        bad.add(MemR, text, 4);
    bad.add(12, "1", 4);
    bad.add(255, "1", 4);
    for (int count : {0, -1, INT_MIN})
        bad.add(MemM, "1", count);
    bad.add(MemR, "32769", 4); // past the end of %R
    QList<ReadItem *> l = bad.list();
    EXPECT_EQ(ReCreatReadVarList(&l), 0);
    // A count near INT_MAX plans its area once.
    ScreenItems huge;
    huge.add(MemT, "1", INT_MAX);
    huge.add(MemR, "32761", INT_MAX);
    l = huge.list();
    EXPECT_EQ(ReCreatReadVarList(&l), 2);
}

TEST(ReadPlan, NullEntriesInTheHostsListAreSkipped)
{
    TestHost host;
    ScreenItems items;
    items.add(MemR, "1", 10);
    QList<ReadItem *> l = items.list();
    l.prepend(nullptr);
    EXPECT_EQ(ReCreatReadVarList(&l), 1);
}

TEST(WriteQueueExport, DeduplicatesBehindTheFirstAndCaps)
{
    TestHost host;
    PlcVar w = hostRequest(MemR, "11", 1, 1, hexBytes("01 00"));
    EXPECT_EQ(AddListWriteVar(&w, 0), 1);
    EXPECT_EQ(AddListWriteVar(&w, 0), 2);   // the first is never compared
    w.data = hexBytes("02 00");
    EXPECT_EQ(AddListWriteVar(&w, 0), 2);   // replaces the second
    EXPECT_EQ(AddListWriteVar(&w, 1), 3);   // forced
    for (int i = 0; i < 1100; ++i) {
        PlcVar other = hostRequest(MemR, "1", 1, 1, hexBytes("00 00"));
        other.address = 100 + i;
        AddListWriteVar(&other, 0);
    }
    PlcVar one = hostRequest(MemR, "1", 1, 1, hexBytes("00 00"));
    one.address = 5000;
    EXPECT_EQ(AddListWriteVar(&one, 0), 1024);
}

TEST(OnceReadExport, CutsAndRewritesTheHostsRecord)
{
    LinkSettings s;
    s.blockSize = 8;
    s.defaultStation = 6;
    TestHost host(s);
    PlcVar r = hostRequest(MemR, "1", 20);
    r.station = 2;
    r.param1 = 9;
    EXPECT_EQ(AddListOnceReadVar(&r, 0), 3);
    EXPECT_EQ(r.address, 16);
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.station, 6);
    EXPECT_EQ(r.param1, 0);
    PlcVar again = hostRequest(MemR, "1", 20);
    EXPECT_EQ(AddListOnceReadVar(&again, 0), 3); // the same request while it is queued adds nothing
    PlcVar bad = hostRequest(MemR, "0", 5);
    EXPECT_EQ(AddListOnceReadVar(&bad, 0), 0);
    PlcVar negative = hostRequest(MemR, "1", -2);
    EXPECT_EQ(AddListOnceReadVar(&negative, 0), 3);
    for (int blockSize : {0, -3}) {
        host.info.blockSize = blockSize;
        PlcVar noCut = hostRequest(MemR, "1", 5);
        EXPECT_EQ(AddListOnceReadVar(&noCut, 0), 3);
    }
}

TEST(OnceReadExport, DirectAppendsUnchanged)
{
    TestHost host;
    PlcVar r = hostRequest(MemR, "0", 70);
    r.address = 123;
    r.param1 = 9;
    EXPECT_EQ(AddListOnceReadVar(&r, 1), 1);
    EXPECT_EQ(r.address, 123);
    EXPECT_EQ(r.param1, 9);
}

TEST(OnceReadExport, CodesOutsideTheAreasAreQueuedThenRetired)
{
    // Cut as asked from the record's own address; no SNP-X read carries them,
    // so each is retired at its turn as a failed read.
    TestHost host;
    host.registerCallback();
    host.attach();
    for (int memType : {12, -1, INT_MAX}) {
        PlcVar r = hostRequest(memType, "1", 4);
        r.address = 40;
        r.hostId0 = 3;
        r.hostId1 = memType;
        EXPECT_EQ(AddListOnceReadVar(&r, 0), 1);
        EXPECT_EQ(r.address, 40);
        TestHost::notifications.clear();
        EXPECT_EQ(host.frame(), nullptr);
        ASSERT_EQ(TestHost::notifications.size(), 1u);
        EXPECT_EQ(TestHost::notifications[0], (Notification{77, 3, memType, 2}));
    }
}

TEST(OnceReadExport, HugeCountIsBounded)
{
    LinkSettings s;
    s.blockSize = 1;
    TestHost host(s);
    PlcVar r = hostRequest(MemR, "1", INT_MAX);
    EXPECT_EQ(AddListOnceReadVar(&r, 0), 1024);
}

TEST(ListCaps, AppendsThatSkipDeduplicationStopAtTheirCap)
{
    // Forced writes and direct one-shot reads at the queues' 1024, plan
    // entries from AddListReadVar at 65536; beyond, the size stays.
    struct Case {
        const char *what;
        int (*append)(int i);
        int cap;
    };
    const Case cases[] = {
        {"forced write",
         [](int i) {
             PlcVar w = hostRequest(MemR, "1", 1, 1, hexBytes("00 00"));
             w.address = i % 100; // equal targets: a forced write is never merged
             return AddListWriteVar(&w, 1);
         },
         1024},
        {"direct one-shot read",
         [](int i) {
             PlcVar r = hostRequest(MemR, "1", 1);
             r.address = i % 100;
             return AddListOnceReadVar(&r, 1);
         },
         1024},
        {"cyclic read",
         [](int i) {
             PlcVar r = hostRequest(MemR, "1", 1);
             r.address = i % 100;
             return AddListReadVar(&r);
         },
         65536},
    };
    TestHost host;
    for (const Case &c : cases) {
        for (int i = 0; i < c.cap; ++i)
            ASSERT_EQ(c.append(i), i + 1) << c.what;
        EXPECT_EQ(c.append(c.cap), c.cap) << c.what;
        EXPECT_EQ(c.append(c.cap + 1), c.cap) << c.what;
    }
    // An unforced write still finds its target among the capped entries.
    PlcVar w = hostRequest(MemR, "1", 1, 1, hexBytes("05 00"));
    w.address = 7;
    EXPECT_EQ(AddListWriteVar(&w, 0), 1024);
}
