// What the exports take as it is and what they refuse, at the edges where a
// small change of rule would go unseen: unframeable writes at their turn,
// DataCom with nothing in flight, the unchecked appends, negative and
// unclipped counts, and the exports that must not touch the cycle at all.
#include "testhost.h"

#include <gtest/gtest.h>

#include <climits>

TEST(Refusals, UnframeableWriteIsRetiredAtItsTurn)
{
    // Queued on a byte-sum link, which frames any code; the link then turns
    // SNP-X, where no write carries code 12.
    LinkSettings s;
    s.sumFraming = 1;
    TestHost host(s);
    PlcVar odd = hostRequest(12, "1", 1, 1, hexBytes("01"));
    PlcVar good = hostRequest(MemR, "5", 1, 1, hexBytes("34 12"));
    ASSERT_EQ(AddListWriteVar(&odd, 1), 1);
    ASSERT_EQ(AddListWriteVar(&good, 1), 2);
    host.info.sumFraming = 0;
    host.attach();
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->var.memType, MemR);
    EXPECT_EQ(f->var.address, 4);
    host.runGood();
    EXPECT_EQ(host.plc.word(MemR, 4), 0x1234);
    EXPECT_EQ(host.frame(), nullptr);
}

TEST(Refusals, DataComWithNoFrameLeavesTheLinkAlone)
{
    // Whatever the reply holds, attach reply included, and whether an attach is due or not.
    TestHost host;
    QByteArray junk = hexBytes("1B 00 00");
    QByteArray attach = TestHost::attachReply();
    struct Case { const char *what; QByteArray *reply; int length; };
    const Case replies[] = {{"junk", &junk, 3}, {"attach reply", &attach, 24}, {"null", nullptr, 24},
                            {"length 0", &attach, 0}};
    for (const bool attached : {false, true}) {
        if (attached)
            host.attach();
        host.info.readCycleDone = 0;
        host.info.retryCount = 1;
        host.info.cycleCount = 0;
        const int needAttach = host.info.needAttach;
        for (const Case &c : replies) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(DataCom(c.reply, c.length)->result, 1);
            EXPECT_EQ(host.info.needAttach, needAttach);
            EXPECT_EQ(host.info.retryCount, 1);
            EXPECT_EQ(host.info.cycleCount, 0);
            EXPECT_EQ(host.info.readCycleDone, 0);
        }
        // An attach still due goes out; after one, nothing is waiting.
        SendFrame *f = host.frame();
        EXPECT_EQ(f != nullptr && TestHost::isAttachFrame(*f), !attached);
    }
}

TEST(Refusals, AddListReadVarTakesAnyBlockUnchanged)
{
    // Nothing is checked on the way in; what cannot be framed rotates at its turn.
    TestHost host;
    struct Case { const char *why; int memType; int address; int count; };
    const Case cases[] = {
        {"code -1", -1, 0, 1},        {"code 255", 255, 0, 1},         {"code INT_MIN", INT_MIN, 0, 1},
        {"count -1", MemR, 0, -1},    {"count 65536", MemR, 0, 65536}, {"count INT_MAX", MemM, 0, INT_MAX},
        {"count INT_MIN", MemI, 0, INT_MIN}, {"address -1", MemR, -1, 1}, {"byte 65536", MemQ, 524288, 1},
    };
    int size = 0;
    for (const Case &c : cases) {
        PlcVar block = hostRequest(c.memType, "1", c.count);
        block.address = c.address;
        EXPECT_EQ(AddListReadVar(&block), ++size) << c.why;
    }
    // On a byte-sum link a code outside the areas is framed, and shows that it was kept as given.
    QList<ReadItem *> none;
    ASSERT_EQ(ReCreatReadVarList(&none), 0);
    host.info.sumFraming = 1;
    PlcVar block = hostRequest(255, "1", 3);
    block.address = 77;
    block.param1 = 9;
    ASSERT_EQ(AddListReadVar(&block), 1);
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->var.memType, 255);
    EXPECT_EQ(f->var.address, 77);
    EXPECT_EQ(f->var.count, 3);
    EXPECT_EQ(f->var.param1, 9);
}

TEST(Refusals, OnceReadRefusesEveryNegativeCount)
{
    TestHost host;
    PlcVar first = hostRequest(MemR, "1", 2);
    ASSERT_EQ(AddListOnceReadVar(&first, 0), 1);
    for (int memType : {MemR, MemM})
        for (int count : {-1, -2, -8, INT_MIN}) {
            PlcVar r = hostRequest(memType, "20", count);
            EXPECT_EQ(AddListOnceReadVar(&r, 0), 1) << "memType " << memType << ", count " << count;
        }
}

TEST(Refusals, DirectOnceReadGoesOutAsGiven)
{
    // Neither cut nor clipped: the frame carries the request's own range,
    // even one reaching past its area or larger than a block.
    struct Case { int memType; int address; int count; };
    const Case cases[] = {{MemR, 123, 70}, {MemR, 32760, 100}, {MemM, 0, 5000}, {MemT, 248, 40}};
    LinkSettings s;
    s.blockSize = 8;
    TestHost host(s);
    host.attach();
    for (const Case &c : cases) {
        PlcVar r = hostRequest(c.memType, "0", c.count);
        r.address = c.address;
        r.param1 = 9;
        r.station = 4;
        ASSERT_EQ(AddListOnceReadVar(&r, 1), 1);
        SendFrame *f = host.frame();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->var.address, c.address);
        EXPECT_EQ(f->var.count, c.count) << "address " << c.address;
        EXPECT_EQ(f->var.param1, 9);
        EXPECT_EQ(f->var.station, 4);
        host.runGood();
    }
}

TEST(Refusals, BlockSizeBelowOneRefusesWordWritesOnly)
{
    // Bits go one a piece, so a bit write needs no block size.
    TestHost host;
    host.attach();
    for (int blockSize : {0, -2, INT_MIN}) {
        host.info.blockSize = blockSize;
        EXPECT_EQ(setRegister(MemR, "1", hexBytes("01 00"), 1), 0) << blockSize;
        EXPECT_EQ(setRegister(MemM, "1", hexBytes("01 00 01"), 3), 3) << blockSize;
        EXPECT_EQ(host.runGood(), 3);
        EXPECT_TRUE(host.plc.bit(MemM, 0) && !host.plc.bit(MemM, 1) && host.plc.bit(MemM, 2));
        host.plc.bitBytes.clear();
    }
}

TEST(Refusals, ImageOnlySetChangesOnlyElementsWithData)
{
    LinkSettings s;
    s.writeMode = 0;
    TestHost host(s);
    host.attach();
    ASSERT_EQ(setRegister(MemR, "5", hexBytes("11 11 22 22 33 33"), 3), 1);
    ASSERT_EQ(setRegister(MemQ, "1", hexBytes("01 01 01 01"), 4), 1);
    // Counts beyond the data: only the elements the data hold change.
    EXPECT_EQ(setRegister(MemR, "5", hexBytes("56 78 9A"), 3), 1);
    EXPECT_EQ(getRegister(MemR, "5", 3), hexBytes("56 78 22 22 33 33"));
    EXPECT_EQ(setRegister(MemQ, "1", hexBytes("00"), 4), 1);
    EXPECT_EQ(getRegister(MemQ, "1", 4), hexBytes("00 01 01 01"));
    EXPECT_EQ(host.frame(), nullptr);
}

TEST(Refusals, SmallExportsLeaveTheCycleAlone)
{
    // Called between exchanges they choose nothing: the write queued after
    // them is what goes out next, not the cyclic read already waiting.
    TestHost host;
    host.attach();
    PlcVar cyclic = hostRequest(MemR, "1", 1);
    ASSERT_EQ(AddListReadVar(&cyclic), 1);
    host.info.readCycleDone = 0;
    EXPECT_EQ(QueryFinishFlag(), 1);
    EXPECT_EQ(FlashLocalRegister(1, 2, 3), 3);
    EXPECT_EQ(PLCAddressChangeIntef(MemR, QStringLiteral("5")), 4);
    EXPECT_EQ(host.info.readCycleDone, 0);
    PlcVar w = hostRequest(MemR, "9", 1, 1, hexBytes("01 00"));
    ASSERT_EQ(AddListWriteVar(&w, 0), 1);
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->var.direction, 1);
    EXPECT_EQ(f->var.address, 8);
}

TEST(Refusals, AttachRejectedDropsEveryQueuedFrame)
{
    // A two-frame write is on the wire when SetComInfo asks for an attach: the
    // reply to its first frame is judged as an attach reply, rejected, and its
    // second frame must not go out after it. The write is built again, whole.
    TestHost host;
    host.attach();
    PlcVar w = hostRequest(MemR, "5", 2, 1, hexBytes("11 11 22 22"));
    ASSERT_EQ(AddListWriteVar(&w, 0), 1);
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(host.info.cycleLimit, 2); // X-request and text buffer
    SetComInfo(&host.info);
    EXPECT_EQ(host.answerGood()->result, 201);
    EXPECT_EQ(host.info.needAttach, 1);
    f = host.frame();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(TestHost::isAttachFrame(*f));
    EXPECT_EQ(host.reply(TestHost::attachReply())->result, 1);
    EXPECT_EQ(host.runGood(), 2);
    EXPECT_EQ(host.plc.word(MemR, 4), 0x1111);
    EXPECT_EQ(host.plc.word(MemR, 5), 0x2222);
}
