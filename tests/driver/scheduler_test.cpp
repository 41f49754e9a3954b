// Choosing the next request: the attach, burst order, repeats and retirement.
#include "testhost.h"

#include <gtest/gtest.h>

#include <climits>

TEST(Scheduler, AttachComesFirstWhateverIsQueued)
{
    // A write and a read are both queued before the attach, so either could be sent first if the
    // attach did not take precedence. The write only shows up as the frame after the accepted
    // attach.
    TestHost host;
    PlcVar w = hostRequest(MemR, "1", 1, 1, hexBytes("01 00"));
    AddListWriteVar(&w, 0);
    PlcVar r = hostRequest(MemR, "1", 1);
    AddListReadVar(&r);
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(TestHost::isAttachFrame(*f));
    // The attach is an exchange of one frame, and none of it has been answered yet.
    EXPECT_EQ(host.info.cycleLimit, 1);
    EXPECT_EQ(host.info.cycleCount, 0);
    // Until it is answered the same frame, at the same address, goes out again.
    EXPECT_EQ(host.frame(), f);
    EXPECT_EQ(host.reply(TestHost::attachReply())->result, 1);
    EXPECT_EQ(host.info.needAttach, 0);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.frame()->var.direction, 1);
}

TEST(Scheduler, ByteSumLinksNeverAttach)
{
    LinkSettings s;
    s.sumFraming = 1;
    TestHost host(s);
    // needAttach is still 1 here, so it is the framing, not a cleared flag, that makes the read
    // the first frame.
    EXPECT_EQ(host.info.needAttach, 1);
    PlcVar r = hostRequest(MemR, "1", 4);
    AddListReadVar(&r);
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->sendLength, 22);
    // The first byte of the frame holds the length of the whole frame, the same 22 as sendLength.
    EXPECT_EQ(quint8(f->bytes[0]), 22);
}

TEST(Scheduler, NeedAttachOtherThanOneBuildsNoAttach)
{
    TestHost host;
    // Only the value 1 asks for an attach. With 2 the read goes out at once, though no attach was
    // ever answered.
    host.info.needAttach = 2;
    PlcVar r = hostRequest(MemR, "1", 4);
    AddListReadVar(&r);
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(TestHost::isAttachFrame(*f));
    // Four words are 8 data bytes, which leaves 15 of the 23 for the rest of the reply.
    EXPECT_EQ(f->replyLength, 23);
}

TEST(Scheduler, NothingToSendResetsBurstsAndMarksTheCycleDone)
{
    TestHost host;
    host.attach();
    // Cleared by hand, so that the 1 seen below can only come from the call that found nothing to
    // send.
    host.info.readCycleDone = 0;
    EXPECT_EQ(host.frame(), nullptr);
    EXPECT_EQ(host.info.readCycleDone, 1);
}

TEST(Scheduler, WritesThenOneCyclicBlockInTurn)
{
    TestHost host;
    host.attach();
    ScreenItems records;
    for (const char *address : {"1", "101", "201"})
        records.add(MemR, address, 1);
    // The records start 100 words apart, far more than a block of 8 covers, so no two can share a
    // block and the plan has three.
    host.info.blockSize = 8;
    QList<ReadItem *> items = records.list();
    ASSERT_EQ(ReCreatReadVarList(&items), 3);
    for (int i = 0; i < 12; ++i) {
        PlcVar w = hostRequest(MemR, "1000", 1, 1, hexBytes("01 00"));
        // The number replaces the address parsed from the text, and hostId0 labels the writes w1
        // to w12 in queue order.
        w.address = 1000 + i;
        w.hostId0 = i + 1;
        AddListWriteVar(&w, 1);
    }
    QStringList order;
    for (int i = 0; i < 12; ++i) {
        SendFrame *f = host.frame();
        ASSERT_NE(f, nullptr);
        // The label is taken before the answer, because the frame belongs to the request only
        // until its exchange ends.
        order << (f->var.direction == 1 ? QStringLiteral("w%1").arg(f->var.hostId0)
                                        : QStringLiteral("r%1").arg(f->var.address));
        host.answerGood();
    }
    // After five writes one cyclic block gets its turn and the write burst starts anew. The next
    // gap goes to the next block, at word 100, not to word 0 again. Twelve exchanges carry ten
    // writes and two reads, so two writes and the third block are still waiting at the end.
    EXPECT_EQ(order.join(QLatin1Char(' ')).toStdString(), "w1 w2 w3 w4 w5 r0 w6 w7 w8 w9 w10 r100");
}

namespace {

// Writes to %R from word 500 on and direct one-shot reads from word 900 on,
// told apart from a cyclic block at word 0 by their addresses.
void queueWrites(int first, int n)
{
    for (int i = first; i < first + n; ++i) {
        PlcVar w = hostRequest(MemR, "500", 1, 1, hexBytes("01 00"));
        w.address = 500 + i;
        AddListWriteVar(&w, 1);
    }
}

void queueOnceReads(int first, int n)
{
    // Addresses from 900 up are what sendOrder goes by to print 'o' rather than 'c', so a cyclic
    // block in these tests has to stay below 900.
    for (int i = first; i < first + n; ++i) {
        PlcVar o = hostRequest(MemR, "900", 1);
        o.address = 900 + i;
        AddListOnceReadVar(&o, 1);
    }
}

// The next exchanges, each answered good: w write, o one-shot read, c cyclic
// read; '-' where nothing was sent, which ends the run.
std::string sendOrder(TestHost &host, int exchanges)
{
    std::string order;
    // answerGood asks for the frame again and gets the same pending one, so each pass is one
    // exchange and adds one letter.
    for (int i = 0; i < exchanges; ++i) {
        const SendFrame *f = host.frame();
        if (!f)
            return order + '-';
        order += f->var.direction == 1 ? 'w' : f->var.address >= 900 ? 'o' : 'c';
        host.answerGood();
    }
    return order;
}

} // namespace

TEST(Scheduler, FiveWritesFiveOneShotReadsOneCyclicRead)
{
    TestHost host;
    host.attach();
    PlcVar cyclic = hostRequest(MemR, "1", 1);
    AddListReadVar(&cyclic);
    queueWrites(0, 6);
    queueOnceReads(0, 6);
    // Five writes, five one-shot reads and the cyclic read use up one round. The cyclic read
    // resets both bursts, so the sixth write and the sixth one-shot read follow: 5 + 5 + 1 + 1 + 1
    // = 13.
    EXPECT_EQ(sendOrder(host, 13), "wwwwwooooocwo");
}

TEST(Scheduler, WritesArrivingMidwayLeaveTheOneShotBurstAsUsed)
{
    TestHost host;
    host.attach();
    PlcVar cyclic = hostRequest(MemR, "1", 1);
    AddListReadVar(&cyclic);
    queueOnceReads(0, 8);
    // Three of the five one-shot reads of this burst are now used.
    EXPECT_EQ(sendOrder(host, 3), "ooo");
    queueWrites(0, 2);
    // Two one-shot reads are left of the burst, then the cyclic read resets it.
    EXPECT_EQ(sendOrder(host, 9), "wwoocoooc");
}

TEST(Scheduler, ExhaustedWriteBurstWithNothingElseGivesOneEmptyCall)
{
    TestHost host;
    host.attach();
    for (int i = 0; i < 7; ++i) {
        PlcVar w = hostRequest(MemR, "1", 1, 1, hexBytes("01 00"));
        w.address = i;
        AddListWriteVar(&w, 1);
    }
    for (int i = 0; i < 5; ++i)
        host.answerGood();
    host.info.readCycleDone = 0;
    // A null frame does not prove that the write list is empty. It also comes when five writes
    // have used up the burst and there is no read to take the turn.
    EXPECT_EQ(host.frame(), nullptr); // resets the counters
    // The plan is empty, so a cycle is done, though writes wait.
    EXPECT_EQ(host.info.readCycleDone, 1);
    ASSERT_NE(host.frame(), nullptr);
    // Writes 0 to 4 went out before the empty call, so the sixth, at address 5, opens the new
    // burst. No write was lost.
    EXPECT_EQ(host.frame()->var.address, 5);
}

TEST(Scheduler, UnframeableRequestsNeverBlockTheirList)
{
    TestHost host;
    host.attach();
    host.registerCallback();
    // Queued directly, past the checks of the other exports.
    PlcVar badRead = hostRequest(12, "1", 1);
    badRead.hostId0 = 5;
    badRead.hostId1 = 6;
    AddListOnceReadVar(&badRead, 1);
    PlcVar badCyclic = hostRequest(-1, "1", 1);
    AddListReadVar(&badCyclic);
    PlcVar goodCyclic = hostRequest(MemR, "3", 1);
    AddListReadVar(&goodCyclic);

    // One call gets past the one-shot read of type 12 and the cyclic block of type -1, and returns
    // the good block. Text address "3" is element 2.
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->var.memType, MemR);
    EXPECT_EQ(f->var.address, 2);
    // The local one-shot read was dropped as failed.
    ASSERT_EQ(TestHost::notifications.size(), 1u);
    // 77 is the default host handle of LinkSettings, 5 and 6 are the ids set above, and 2 is the
    // outcome of a failed read.
    EXPECT_EQ(TestHost::notifications[0], (Notification{77, 5, 6, 2}));
    host.answerGood();
    // The plan rotated past the unframeable block and keeps polling the good one.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(host.frame(), nullptr);
        EXPECT_EQ(host.frame()->var.memType, MemR);
        host.answerGood();
    }
}

TEST(Scheduler, PlanOfOnlyUnframeableBlocksGivesNothing)
{
    TestHost host;
    host.attach();
    PlcVar bad = hostRequest(12, "1", 1);
    AddListReadVar(&bad);
    AddListReadVar(&bad);
    EXPECT_EQ(host.frame(), nullptr);
    // The search has to end after one round of the plan. If it went on until it found a block that
    // fits, these calls would not return.
    EXPECT_EQ(host.frame(), nullptr);
    // AddListReadVar takes blocks unchecked; none of these fits an SNP-X read.
    struct Case { const char *why; int memType; int address; int count; };
    // Each entry breaks one limit. Bit address 524288 is byte 524288 / 8 = 65536, one more than a
    // 16-bit field holds, and a count of 65536 is over by one too. The blocks stay in the plan, so
    // each later call has to pass over the earlier ones as well.
    const Case cases[] = {
        {"code -1", -1, 0, 1},          {"code INT_MIN", INT_MIN, 0, 1}, {"code 255", 255, 0, 1},
        {"count -1", MemR, 0, -1},      {"count 65536", MemR, 0, 65536}, {"count INT_MAX", MemM, 0, INT_MAX},
        {"count INT_MIN", MemI, 0, INT_MIN}, {"address -1", MemR, -1, 1}, {"byte 65536", MemQ, 524288, 1},
    };
    for (const Case &c : cases) {
        PlcVar block = hostRequest(c.memType, "1", c.count);
        block.address = c.address;
        AddListReadVar(&block);
        EXPECT_EQ(host.frame(), nullptr) << c.why;
    }
}

TEST(Scheduler, UnframeableWritesAreRefusedWhenQueued)
{
    TestHost host;
    PlcVar ok = hostRequest(MemR, "1", 1, 1, hexBytes("01 00"));
    EXPECT_EQ(AddListWriteVar(&ok, 0), 1);
    // The return value follows the number of queued writes, so a refused write leaves it at 1. The
    // last entry carries all 248 bytes that 124 words need, so it is refused for its count and not
    // for short data.
    for (PlcVar bad : {hostRequest(12, "1", 1, 1, hexBytes("01")), hostRequest(-1, "1", 1, 1, hexBytes("01")),
                       hostRequest(INT_MAX, "1", 1, 1, hexBytes("01")), hostRequest(MemR, "1", 0, 1),
                       hostRequest(MemR, "1", -5, 1), hostRequest(MemAQ, "1", INT_MAX, 1),
                       hostRequest(MemAI, "1", INT_MIN, 1), hostRequest(MemR, "1", 124, 1, QByteArray(248, '\0'))})
        EXPECT_EQ(AddListWriteVar(&bad, 1), 1);
    // The byte-sum framing carries any code.
    host.info.sumFraming = 1;
    PlcVar anyCode = hostRequest(12, "1", 1, 1, hexBytes("01"));
    EXPECT_EQ(AddListWriteVar(&anyCode, 0), 2);
}

TEST(Scheduler, BitWritesGoOutAsOneBitWhateverTheirCount)
{
    TestHost host;
    host.attach();
    for (int count : {0, -5, INT_MAX}) {
        PlcVar bit = hostRequest(MemM, "1", count, 1, hexBytes("01"));
        ASSERT_EQ(AddListWriteVar(&bit, 0), 1) << count;
        SendFrame *f = host.frame();
        ASSERT_NE(f, nullptr);
        // Bytes 12 and 13 are bit address 0 and the next two are a count of 1, low byte first,
        // whatever count the request gave.
        EXPECT_EQ(f->bytes.mid(12, 5), hexBytes("00 00 01 00 FF")) << count;
        // Empties the write list, so that the next pass can expect a return value of 1 again.
        host.runGood();
    }
}
