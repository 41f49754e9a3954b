// What happens to the request on the wire when the host changes things
// under it: the read plan rebuilt, or the link's record handed over again.
#include "testhost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QList<ReadItem *> planOf(ScreenItems &screen, const std::vector<const char *> &addresses)
{
    for (const char *address : addresses)
        screen.add(MemR, address, 5);
    return screen.list();
}

// The word addresses of the next `count` frames, each answered well.
std::vector<int> nextAddresses(TestHost &host, int count)
{
    std::vector<int> addresses;
    for (int i = 0; i < count; ++i) {
        SendFrame *f = host.frame();
        if (!f)
            break;
        addresses.push_back(f->var.address);
        host.answerGood();
    }
    return addresses;
}

} // namespace

TEST(PlanSwap, TheBlockInFlightIsReportedAsItselfAndTheNewPlanKeepsItsOrder)
{
    struct Case {
        const char *what;
        std::vector<const char *> newPlan;
        bool answered;
        int result;
        std::vector<int> next;
    };
    const Case cases[] = {
        {"replaced, good reply", {"101", "201"}, true, 1, {100, 200, 100}},
        {"replaced, given up", {"101", "201"}, false, 41, {100, 200, 100}},
        {"emptied, good reply", {}, true, 1, {}},
        {"emptied, given up", {}, false, 41, {}},
    };
    LinkSettings s;
    s.retryLimit = 0;
    TestHost host(s);
    quint16 value = 0x1230;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = getRegister(MemR, "1", 5);
        host.plc.words[MemR][0] = ++value;
        host.attach();
        // An older record in resultVar, unrelated to the plan.
        PlcVar w = hostRequest(MemR, "50", 1, 1, hexBytes("01 00"));
        AddListWriteVar(&w, 1);
        ASSERT_EQ(host.answerGood()->address, 49);
        ScreenItems oldScreen;
        QList<ReadItem *> oldPlan = planOf(oldScreen, {"1"});
        ASSERT_EQ(ReCreatReadVarList(&oldPlan), 1);
        SendFrame *f = host.frame();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->var.address, 0);
        const PlcVar block = f->var;

        ScreenItems newScreen;
        QList<ReadItem *> newPlan = planOf(newScreen, c.newPlan);
        ASSERT_EQ(ReCreatReadVarList(&newPlan), int(c.newPlan.size()));
        PlcVar *r = c.answered ? host.answerGood() : host.noReply();
        EXPECT_EQ(r->result, c.result);
        EXPECT_EQ(r->direction, 0);
        EXPECT_EQ(r->address, 0);
        EXPECT_EQ(r->count, 5);
        EXPECT_EQ(r->text2, QStringLiteral("1"));
        // The data went where the block that asked for them points.
        EXPECT_EQ(getRegister(MemR, "1", 5), c.answered ? host.plc.readData(block) : before);
        host.attach();
        EXPECT_EQ(nextAddresses(host, 3), c.next);
        QList<ReadItem *> none;
        ReCreatReadVarList(&none);
        host.runGood();
    }
}

TEST(Reattach, AskedForWhileAFrameIsInFlightIsNeverLost)
{
    // SetComInfo asks for an attach; an attach reply to a frame built before
    // that call must not count as the attach it asked for.
    struct Case {
        const char *what;
        bool attachOnTheWire;
        bool otherRecord;
    };
    const Case cases[] = {
        {"attach on the wire, the same record again", true, false},
        {"attach on the wire, another record", true, true},
        {"a read on the wire, its reply looks like an attach reply", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestHost host;
        if (!c.attachOnTheWire) {
            host.attach();
            PlcVar r = hostRequest(MemR, "1", 1);
            AddListOnceReadVar(&r, 1);
        }
        SendFrame *f = host.frame();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(TestHost::isAttachFrame(*f), c.attachOnTheWire);
        ComInfo other = host.info;
        ComInfo &record = c.otherRecord ? other : host.info;
        ASSERT_EQ(SetComInfo(&record), &record);
        EXPECT_EQ(host.reply(TestHost::attachReply())->result, 1);
        EXPECT_EQ(record.needAttach, 1);
        f = host.frame();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(TestHost::isAttachFrame(*f));
        EXPECT_EQ(host.reply(TestHost::attachReply())->result, 1);
        EXPECT_EQ(record.needAttach, 0);
        host.runGood();
    }
}
