// Judging replies: result codes, retries across requests, give-up and purge,
// notifications and the read-cycle flag.
#include "testhost.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class ReplyTest : public ::testing::Test {
protected:
    explicit ReplyTest(const LinkSettings &s = LinkSettings()) : host(s) {}
    void SetUp() override
    {
        host.registerCallback();
        host.attach();
    }
    void queueOnceRead(const char *address, int count, int hostId0 = 3, int hostId1 = 4, int deviceNo = 1)
    {
        PlcVar r = hostRequest(MemR, address, count, 0, QByteArray(), deviceNo);
        r.hostId0 = hostId0;
        r.hostId1 = hostId1;
        AddListOnceReadVar(&r, 0);
    }
    void queueWrite(int memType, const char *address, int count, const QByteArray &data, int station = 1,
                    int hostId0 = 0)
    {
        PlcVar w = hostRequest(memType, address, count, 1, data);
        w.station = station;
        w.hostId0 = hostId0;
        AddListWriteVar(&w, 1);
    }
    TestHost host;
};

} // namespace

TEST_F(ReplyTest, TwoMessageWriteCompletesOnItsSecondReply)
{
    queueWrite(MemR, "11", 3, hexBytes("01 00 02 00 03 00"));
    SendFrame *first = host.frame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(host.info.cycleLimit, 2);
    PlcVar *r = host.reply(TestHost::replyOf(15));
    EXPECT_EQ(r->result, 1);
    EXPECT_EQ(r->memType, 0); // the rest of resultVar is unchanged
    SendFrame *second = host.frame();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->bytes, hexBytes("1B 54 01 00 02 00 03 00 17 00 00 00 00 49"));
    r = host.reply(TestHost::replyOf(15));
    EXPECT_EQ(r->result, 1);
    EXPECT_EQ(r->memType, MemR);
    EXPECT_EQ(r->address, 10);
    EXPECT_EQ(r->direction, 1);
    EXPECT_TRUE(r->data.isEmpty());
    EXPECT_EQ(host.frame(), nullptr);
}

TEST_F(ReplyTest, RetriesThenGiveUpThenAttach)
{
    queueOnceRead("1", 2, /*hostId0*/ 3);
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(host.reply(hexBytes("02 00 00"))->result, 0);
    EXPECT_EQ(host.frame(), f);
    EXPECT_EQ(host.reply(hexBytes("02 00 00"))->result, 0);
    EXPECT_EQ(host.frame(), f);
    // Third failure with retryLimit 2: a wrong-length reply, local, k = 3.
    EXPECT_EQ(host.reply(hexBytes("02 00 00"))->result, 74);
    EXPECT_EQ(host.info.needAttach, 1);
    EXPECT_EQ(host.info.retryCount, 0);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_TRUE(TestHost::isAttachFrame(*host.frame()));
}

TEST_F(ReplyTest, FailureCodesByKindLocalAndRemote)
{
    struct Case { QByteArray reply; int length; int hostId0; int deviceNo; int expected; bool nullReply = false; };
    QByteArray badBcc = TestHost::replyOf(19);
    badBcc[18] = char(badBcc[18] ^ 1);
    QByteArray badStart = TestHost::replyOf(19);
    badStart[0] = 0x02;
    badStart[18] = char(computeBcc(badStart.constData(), 18));
    const Case cases[] = {
        {QByteArray(), 0, 0, 1, 41},          // nothing came
        {TestHost::replyOf(14), 14, 2, 1, 73}, // wrong length: short
        {TestHost::replyOf(20), 20, 2, 1, 73}, // and long
        {badBcc, 19, 11, 1, 22},              // bad block check, k = 11
        {badBcc, 19, 12, 1, 11},              // hostId0 outside 0..11: k = 0
        {badBcc, 19, -1, 1, 11},
        {badStart, 19, 1, 1, 12},             // start byte not ESC
        // A length that disagrees with the bytes held: more than they are, or negative.
        {TestHost::replyOf(19).left(10), 19, 0, 1, 11},
        {TestHost::replyOf(19), -1, 0, 1, 71},
        {TestHost::replyOf(19), INT_MAX, 0, 1, 71},
        {QByteArray(), 19, 0, 1, 11, true},   // no reply record at all
        {QByteArray(), 0, 5, 2, 146},         // remote
        {TestHost::replyOf(16), 16, 0, 2, 171},
        {badBcc, 19, 12, 2, 111},
    };
    host.info.retryLimit = 0;
    for (const Case &c : cases) {
        queueOnceRead("1", 2, c.hostId0, 4, c.deviceNo);
        host.attach();
        // After five one-shot reads in a row their burst is spent: one empty call resets it.
        if (!host.frame()) {
            ASSERT_NE(host.frame(), nullptr);
        }
        PlcVar *result = c.nullReply ? DataCom(nullptr, c.length) : host.reply(c.reply, c.length);
        EXPECT_EQ(result->result, c.expected) << "expected " << c.expected;
    }
}

TEST_F(ReplyTest, AnyLengthPassesWhenReplyLengthIsMinusOne)
{
    // Only a frame that a host changed could ask for any length; the driver's never do.
    queueOnceRead("1", 1);
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    f->replyLength = -1;
    EXPECT_EQ(host.reply(TestHost::replyOf(40))->result, 1);
}

TEST_F(ReplyTest, DirectionOtherThanReadOrWriteNeverSucceeds)
{
    host.info.retryLimit = 0;
    PlcVar odd = hostRequest(MemR, "1", 1, 2);
    AddListOnceReadVar(&odd, 1);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.reply(TestHost::replyOf(17, hexBytes("34 12")))->result, 11);
    EXPECT_EQ(getRegister(MemR, "1", 1), hexBytes("00 00"));
}

TEST_F(ReplyTest, RetryCountAddsUpAcrossRequests)
{
    for (const char *address : {"1", "2"}) {
        queueOnceRead(address, 1);
        ASSERT_NE(host.frame(), nullptr);
        EXPECT_EQ(host.reply(hexBytes("00"))->result, 0);
        EXPECT_EQ(host.answerGood()->result, 1);
    }
    EXPECT_EQ(host.info.retryCount, 2);
    queueOnceRead("3", 1);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.reply(hexBytes("00"))->result, 74); // given up at its first failure
}

TEST_F(ReplyTest, OneShotReadNotifiesOnceAfterItsLastPiece)
{
    host.info.blockSize = 4;
    host.plc.words[MemR][9] = 0xBEEF;
    queueOnceRead("1", 10, 7, 8); // three pieces
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(TestHost::notifications.empty());
        EXPECT_EQ(host.answerGood()->result, 1);
    }
    ASSERT_EQ(TestHost::notifications.size(), 1u);
    EXPECT_EQ(TestHost::notifications[0], (Notification{77, 7, 8, 1}));
    EXPECT_EQ(getRegister(MemR, "10", 1), hexBytes("EF BE"));
}

TEST_F(ReplyTest, ALastPieceIsTheLastWithBothIds)
{
    // Requests sharing one of the two ids are told apart by the other.
    queueOnceRead("1", 1, 7, 8);
    queueOnceRead("2", 1, 7, 9);
    queueOnceRead("3", 1, 6, 8);
    for (const Notification &expected : {Notification{77, 7, 8, 1}, {77, 7, 9, 1}, {77, 6, 8, 1}}) {
        TestHost::notifications.clear();
        EXPECT_EQ(host.answerGood()->result, 1);
        ASSERT_EQ(TestHost::notifications.size(), 1u);
        EXPECT_EQ(TestHost::notifications[0], expected);
    }
}

TEST_F(ReplyTest, GivingUpTheFirstPieceNotifiesNobodyAndPurges)
{
    host.info.blockSize = 4;
    host.info.retryLimit = 0;
    queueOnceRead("1", 10, 7, 8);
    queueWrite(MemR, "100", 1, hexBytes("01 00"));
    // The write goes first; answer it, then fail the first read piece.
    EXPECT_EQ(host.answerGood()->result, 1);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.noReply()->result, 41 + 7);
    EXPECT_TRUE(TestHost::notifications.empty());
    host.attach();
    EXPECT_EQ(host.frame(), nullptr); // both queues were purged
}

TEST_F(ReplyTest, GiveUpOfTheLastPieceNotifiesFailure)
{
    host.info.retryLimit = 0;
    queueOnceRead("1", 2, 7, 8);
    ASSERT_NE(host.frame(), nullptr);
    host.noReply();
    ASSERT_EQ(TestHost::notifications.size(), 1u);
    EXPECT_EQ(TestHost::notifications[0].outcome, 2);
}

TEST_F(ReplyTest, RemoteOneShotReadNeitherNotifiesNorStores)
{
    host.plc.words[MemR][0] = 0x1234;
    queueOnceRead("1", 1, 3, 4, /*deviceNo*/ 9);
    EXPECT_EQ(host.answerGood()->result, 100);
    EXPECT_TRUE(TestHost::notifications.empty());
    EXPECT_EQ(getRegister(MemR, "1", 1), hexBytes("00 00"));
}

TEST_F(ReplyTest, RemoteWriteReportsHundredThenOne)
{
    PlcVar w = hostRequest(MemR, "1", 2, 1, hexBytes("01 00 02 00"), 9);
    AddListWriteVar(&w, 1);
    EXPECT_EQ(host.answerGood()->result, 100);
    EXPECT_EQ(host.answerGood()->result, 1);
}

TEST_F(ReplyTest, ByteSumWriteKeepsTheCycleCountersSoItsFirstResultFollowsThem)
{
    // A byte-sum write sets neither counter: its remote first reply reports 100
    // only when cycleCount was 0 before, and it completes at once while
    // cycleLimit is 1 or less.
    struct Case { int cycleCount; int cycleLimit; int result; };
    host.info.sumFraming = 1;
    for (const Case &c : {Case{0, 1, 100}, {0, 0, 100}, {3, 1, 1}}) {
        host.info.cycleCount = c.cycleCount;
        host.info.cycleLimit = c.cycleLimit;
        PlcVar w = hostRequest(MemR, "1", 1, 1, hexBytes("01 00"), /*deviceNo*/ 9);
        AddListWriteVar(&w, 1);
        ASSERT_NE(host.frame(), nullptr);
        EXPECT_EQ(host.info.cycleCount, c.cycleCount);
        EXPECT_EQ(host.info.cycleLimit, c.cycleLimit);
        EXPECT_EQ(host.answerGood()->result, c.result) << "cycleCount " << c.cycleCount;
        EXPECT_EQ(host.frame(), nullptr); // complete, nothing more to send
    }
}

TEST_F(ReplyTest, ReadCycleDoneAfterOneMoreRequestThanThePlanHolds)
{
    for (const char *address : {"1", "101", "201"}) {
        PlcVar r = hostRequest(MemR, address, 1);
        AddListReadVar(&r);
    }
    host.info.readCycleDone = 0;
    for (int i = 0; i < 3; ++i) {
        host.answerGood();
        EXPECT_EQ(host.info.readCycleDone, 0) << i;
    }
    host.answerGood();
    EXPECT_EQ(host.info.readCycleDone, 1);
    // A failed reply starts the count again.
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.reply(hexBytes("00"))->result, 0);
    EXPECT_EQ(host.info.readCycleDone, 0);
    // A failure that is retried, in the middle of a count, starts it from 0 too:
    // four more completions are needed after it, not two.
    host.answerGood();
    host.answerGood();
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.reply(hexBytes("00"))->result, 0);
    for (int i = 0; i < 3; ++i) {
        host.answerGood();
        EXPECT_EQ(host.info.readCycleDone, 0) << i;
    }
    host.answerGood();
    EXPECT_EQ(host.info.readCycleDone, 1);
}

TEST_F(ReplyTest, EveryCompletedLocalRequestCountsTowardTheCycle)
{
    // With a plan of one block, two completed local requests make a cycle,
    // whatever list they come from; remote ones do not count.
    struct Case { const char *first; int deviceNo; int completionsToDone; };
    ScreenItems screen;
    screen.add(MemR, "300", 1);
    QList<ReadItem *> items = screen.list();
    for (const Case &c : {Case{"write", 1, 2}, {"one-shot read", 1, 2}, {"remote write", 9, 3},
                          {"remote one-shot read", 9, 3}}) {
        SCOPED_TRACE(c.first);
        ASSERT_EQ(ReCreatReadVarList(&items), 1); // the count starts from 0
        const bool write = QByteArray(c.first).contains("write");
        PlcVar r = hostRequest(MemR, "1", 1, write ? 1 : 0, write ? hexBytes("01 00") : QByteArray(), c.deviceNo);
        if (write)
            AddListWriteVar(&r, 1);
        else
            AddListOnceReadVar(&r, 1);
        for (int done = 1; done <= c.completionsToDone; ++done) {
            ASSERT_NE(host.frame(), nullptr);
            EXPECT_EQ(host.frame()->var.address, done == 1 ? 0 : 299); // the request first, then the plan
            host.answerGood();
            EXPECT_EQ(host.info.readCycleDone, done == c.completionsToDone ? 1 : 0) << done;
        }
    }
}

TEST_F(ReplyTest, CyclicBlockRotatesEvenWhenGivenUp)
{
    host.info.retryLimit = 0;
    for (const char *address : {"1", "101"}) {
        PlcVar r = hostRequest(MemR, address, 1);
        AddListReadVar(&r);
    }
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.frame()->var.address, 0);
    EXPECT_EQ(host.noReply()->result, 41);
    host.attach();
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.frame()->var.address, 100);
}

TEST_F(ReplyTest, AttachRejectedIsRetriedAtOnce)
{
    SetComInfo(&host.info);
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(TestHost::isAttachFrame(*f));
    QByteArray wrongLast = TestHost::attachReply();
    wrongLast[23] = 0x68;
    const int retries = host.info.retryCount;
    EXPECT_EQ(host.reply(wrongLast)->result, 201);
    EXPECT_EQ(host.info.needAttach, 1);
    EXPECT_EQ(host.info.retryCount, retries);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_TRUE(TestHost::isAttachFrame(*host.frame()));
    // The attach check reads the bytes held, whatever the length says.
    EXPECT_EQ(host.reply(TestHost::attachReply(), 0)->result, 1);
    EXPECT_EQ(host.info.needAttach, 0);
}

TEST_F(ReplyTest, SetComInfoWhileAListFrameIsQueuedJudgesItsReplyAsAnAttach)
{
    queueOnceRead("1", 1);
    ASSERT_NE(host.frame(), nullptr);
    SetComInfo(&host.info);
    EXPECT_EQ(host.answerGood()->result, 201);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_TRUE(TestHost::isAttachFrame(*host.frame()));
}

TEST_F(ReplyTest, ReadDataPastTheAreaIsClipped)
{
    // Blocks asked for past the end of an area: what lies inside is stored, the rest dropped.
    struct Case { int memType; int address; int count; const char *data; const char *firstText; int elements;
                  const char *image; };
    const Case cases[] = {
        {MemR, 32766, 4, "01 00 02 00 03 00 04 00", "32767", 4, "01 00 02 00"},
        {MemT, 248, 3, "81 FF FF", "249", 16, "01 00 00 00 00 00 00 01"},
        {MemR, 40000, 2, "01 00 02 00", "40001", 2, ""},
    };
    for (const Case &c : cases) {
        PlcVar r = hostRequest(c.memType, "1", c.count);
        r.address = c.address;
        AddListOnceReadVar(&r, 1);
        SendFrame *f = host.frame();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(host.reply(TestHost::replyOf(f->replyLength, hexBytes(c.data)))->result, 1);
        EXPECT_EQ(getRegister(c.memType, c.firstText, c.elements), hexBytes(c.image)) << c.firstText;
    }
}

TEST_F(ReplyTest, DataComWithoutAFrameChangesNothing)
{
    EXPECT_EQ(host.frame(), nullptr);
    const int retries = host.info.retryCount;
    EXPECT_EQ(host.reply(hexBytes("1B 00 00"))->result, 1);
    EXPECT_EQ(host.info.retryCount, retries);
}

TEST_F(ReplyTest, ResultDataIsEmptyAfterAWrite)
{
    queueWrite(MemR, "5", 1, hexBytes("34 12"));
    PlcVar *r = host.answerGood();
    EXPECT_EQ(r->result, 1);
    EXPECT_TRUE(r->data.isEmpty());
    EXPECT_EQ(host.plc.word(MemR, 4), 0x1234);
}

TEST_F(ReplyTest, QueuedRequestIsACopyOfTheHostsRecord)
{
    PlcVar w = hostRequest(MemR, "5", 1, 1, hexBytes("34 12"));
    AddListWriteVar(&w, 1);
    w.data[0] = 0x55;
    w.address = 99;
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.frame()->var.address, 4);
    EXPECT_EQ(host.frame()->var.data, hexBytes("34 12"));
}

namespace {
LinkSettings multiStationLink()
{
    LinkSettings s;
    s.multiStation = 1;
    s.retryLimit = 0;
    return s;
}
} // namespace

class MultiStationTest : public ReplyTest {
protected:
    MultiStationTest() : ReplyTest(multiStationLink()) {}
};

TEST_F(MultiStationTest, GiveUpPurgesOnlyItsOwnStation)
{
    queueWrite(MemR, "1", 1, hexBytes("01 00"), 1, 1);
    queueWrite(MemR, "2", 1, hexBytes("02 00"), 2, 2);
    queueWrite(MemR, "3", 1, hexBytes("03 00"), 1, 3);
    queueWrite(MemR, "4", 1, hexBytes("04 00"), 1, 4);
    queueWrite(MemR, "5", 1, hexBytes("05 00"), 3, 5);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.noReply()->result, 42);
    host.attach();
    std::vector<int> left;
    while (SendFrame *f = host.frame()) {
        left.push_back(f->var.hostId0);
        host.answerGood();
    }
    EXPECT_EQ(left, (std::vector<int>{2, 5}));
}

TEST_F(MultiStationTest, ReadsDoNotTouchTheImage)
{
    host.plc.words[MemR][0] = 0x1234;
    PlcVar r = hostRequest(MemR, "1", 1);
    AddListOnceReadVar(&r, 1);
    EXPECT_EQ(host.answerGood()->result, 1);
    host.info.multiStation = 0;
    EXPECT_EQ(getRegister(MemR, "1", 1), hexBytes("00 00"));
}

TEST(SingleStation, GiveUpPurgesEverythingButThePlan)
{
    LinkSettings s;
    s.retryLimit = 0;
    TestHost host(s);
    host.attach();
    PlcVar cyclic = hostRequest(MemR, "200", 1);
    AddListReadVar(&cyclic);
    for (int station : {1, 2}) {
        PlcVar w = hostRequest(MemR, "1", 1, 1, hexBytes("01 00"));
        w.station = station;
        AddListWriteVar(&w, 1);
        PlcVar o = hostRequest(MemR, "50", 1);
        o.station = station;
        AddListOnceReadVar(&o, 1);
    }
    ASSERT_NE(host.frame(), nullptr);
    host.noReply();
    host.attach();
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(host.frame(), nullptr);
        EXPECT_EQ(host.frame()->var.address, 199);
        host.answerGood();
    }
}

TEST(LongReply, AllOfRInOneBlockIsReadAndADamagedOneRefused)
{
    // 32768 words in one block: a reply of 65551 bytes, past what a 16-bit count says.
    LinkSettings s;
    s.blockSize = 32768;
    s.retryLimit = 0;
    TestHost host(s);
    host.attach();
    host.plc.words[MemR][0] = 0x1234;
    host.plc.words[MemR][32767] = 0xBEEF;
    ScreenItems screen;
    screen.add(MemR, "1", 32768);
    QList<ReadItem *> items = screen.list();
    ASSERT_EQ(ReCreatReadVarList(&items), 1);
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->replyLength, 65551);
    // Its check byte covers only the first 14 bytes: refused, nothing stored.
    QByteArray damaged = host.goodReplyTo(*f);
    damaged[5] = char(damaged[5] ^ 0x10);
    damaged[65550] = char(computeBcc(damaged.constData(), 14));
    EXPECT_EQ(host.reply(damaged)->result, 11);
    EXPECT_EQ(getRegister(MemR, "1", 1), hexBytes("00 00"));
    host.attach();
    EXPECT_EQ(host.answerGood()->result, 1);
    EXPECT_EQ(getRegister(MemR, "1", 1), hexBytes("34 12"));
    EXPECT_EQ(getRegister(MemR, "32768", 1), hexBytes("EF BE"));
}
