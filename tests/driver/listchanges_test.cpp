// The lists changing around the cycle: a plan rebuilt part-way through a
// pass or while one of its blocks waits for its reply, and direct one-shot
// reads queued behind one another or behind the one on the wire.
#include "testhost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ListChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.registerCallback();
        host.attach();
    }
    // A plan of one %R word at each address text.
    static void plan(std::initializer_list<const char *> addresses)
    {
        ScreenItems screen;
        for (const char *address : addresses)
            screen.add(MemR, address, 1);
        QList<ReadItem *> items = screen.list();
        ASSERT_EQ(ReCreatReadVarList(&items), int(addresses.size()));
    }
    static PlcVar directRead(const char *address, int hostId0, int hostId1)
    {
        PlcVar r = hostRequest(MemR, address, 1);
        r.hostId0 = hostId0;
        r.hostId1 = hostId1;
        return r;
    }
    TestHost host;
};

} // namespace

TEST_F(ListChanges, RebuildPartWayThroughAPassStartsTheCountAgain)
{
    plan({"1", "101", "201"});
    host.answerGood();
    host.answerGood();
    EXPECT_EQ(host.info.readCycleDone, 0);
    // Two of three done; the new plan of three needs four completions of its own.
    plan({"301", "401", "501"});
    for (int i = 0; i < 3; ++i) {
        host.answerGood();
        EXPECT_EQ(host.info.readCycleDone, 0) << "completion " << i + 1 << " after the rebuild";
    }
    host.answerGood();
    EXPECT_EQ(host.info.readCycleDone, 1);
}

TEST_F(ListChanges, DirectOneShotReadQueuesBehindTheOneOnTheWire)
{
    host.plc.words[MemR][0] = 0x1111;
    host.plc.words[MemR][1] = 0x2222;
    PlcVar first = directRead("1", 5, 6);
    ASSERT_EQ(AddListOnceReadVar(&first, 1), 1);
    const SendFrame *onWire = host.frame();
    ASSERT_NE(onWire, nullptr);
    ASSERT_EQ(onWire->var.address, 0);

    PlcVar second = directRead("2", 7, 8);
    EXPECT_EQ(AddListOnceReadVar(&second, 1), 2);
    EXPECT_EQ(host.frame(), onWire);

    // The reply finishes the read that was sent, and the other follows.
    PlcVar *result = host.answerGood();
    EXPECT_EQ(result->result, 1);
    EXPECT_EQ(result->address, 0);
    EXPECT_EQ(result->hostId0, 5);
    ASSERT_EQ(TestHost::notifications.size(), 1u);
    EXPECT_EQ(TestHost::notifications[0], (Notification{77, 5, 6, 1}));
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.frame()->var.address, 1);
    result = host.answerGood();
    EXPECT_EQ(result->address, 1);
    EXPECT_EQ(result->hostId0, 7);
    ASSERT_EQ(TestHost::notifications.size(), 2u);
    EXPECT_EQ(TestHost::notifications[1], (Notification{77, 7, 8, 1}));
    EXPECT_EQ(getRegister(MemR, "1", 2), hexBytes("11 11 22 22"));
    EXPECT_EQ(host.frame(), nullptr);
}

TEST_F(ListChanges, DirectOneShotReadsGoOutInTheOrderQueued)
{
    // Direct reads are appended as they come: none merged, none dropped,
    // even two of the same range; pieces sharing both ids notify once, after the last.
    struct Queued { const char *address; int hostId0; int hostId1; };
    const Queued queued[] = {{"3", 1, 1}, {"1", 2, 2}, {"1", 2, 2}, {"2", 3, 3}, {"9", 3, 3}};
    int size = 0;
    for (const Queued &q : queued) {
        PlcVar r = directRead(q.address, q.hostId0, q.hostId1);
        EXPECT_EQ(AddListOnceReadVar(&r, 1), ++size);
    }
    std::vector<int> sent;
    std::vector<int> reported;
    while (const SendFrame *f = host.frame()) {
        sent.push_back(f->var.address);
        reported.push_back(host.answerGood()->address);
    }
    EXPECT_EQ(sent, (std::vector<int>{2, 0, 0, 1, 8}));
    EXPECT_EQ(reported, sent);
    EXPECT_EQ(TestHost::notifications,
              (std::vector<Notification>{{77, 1, 1, 1}, {77, 2, 2, 1}, {77, 3, 3, 1}}));
}

TEST_F(ListChanges, PlanRebuiltWhileItsBlockWaits)
{
    // The reply belongs to the block that was sent: its data land at that
    // block's address, and the new plan is polled whole afterwards, from its
    // first entry on.
    host.plc.words[MemR][0] = 0x1234;
    host.plc.words[MemR][200] = 0x5678;
    plan({"1", "101"});
    const SendFrame *onWire = host.frame();
    ASSERT_NE(onWire, nullptr);
    ASSERT_EQ(onWire->var.address, 0);
    const QByteArray reply = host.goodReplyTo(*onWire);

    plan({"201", "301"});
    EXPECT_EQ(host.frame(), onWire);
    EXPECT_EQ(host.reply(reply)->result, 1);
    EXPECT_EQ(getRegister(MemR, "1", 1), hexBytes("34 12"));
    EXPECT_EQ(getRegister(MemR, "201", 1), hexBytes("00 00"));
    std::vector<int> polled;
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(host.frame(), nullptr);
        polled.push_back(host.frame()->var.address);
        host.answerGood();
    }
    EXPECT_EQ(polled, (std::vector<int>{200, 300, 200, 300}));
    EXPECT_EQ(getRegister(MemR, "201", 1), hexBytes("78 56"));
}

TEST_F(ListChanges, PlanEmptiedWhileItsBlockWaits)
{
    host.plc.words[MemR][100] = 0x4321;
    host.info.retryLimit = 1;
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "given up");
        plan({"101"});
        ASSERT_NE(host.frame(), nullptr);
        const QByteArray reply = host.goodReplyTo(*host.frame());
        // An empty list empties the plan; the frame on the wire stays.
        QList<ReadItem *> none;
        ASSERT_EQ(ReCreatReadVarList(&none), 0);
        ASSERT_NE(host.frame(), nullptr);
        // The report is the block that was sent, not an older record.
        if (answered) {
            const PlcVar *result = host.reply(reply);
            EXPECT_EQ(result->result, 1);
            EXPECT_EQ(result->address, 100);
            EXPECT_EQ(getRegister(MemR, "101", 1), hexBytes("21 43"));
        } else {
            EXPECT_EQ(host.noReply()->result, 0);
            const PlcVar *result = host.noReply();
            EXPECT_EQ(result->result, 41);
            EXPECT_EQ(result->address, 100);
            host.attach();
        }
        EXPECT_EQ(host.frame(), nullptr);
        PlcVar later = hostRequest(MemR, "7", 1);
        EXPECT_EQ(AddListReadVar(&later), 1);
        ASSERT_NE(host.frame(), nullptr);
        EXPECT_EQ(host.frame()->var.address, 6);
        host.answerGood();
        ASSERT_EQ(ReCreatReadVarList(&none), 0);
    }
}
