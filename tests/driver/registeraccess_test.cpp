// Screens reading and setting values of the register image.
#include "testhost.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

LinkSettings imageOnly()
{
    LinkSettings s;
    s.writeMode = 0;
    return s;
}

// Drains the write queue, listing what went out.
std::vector<PlcVar> sentWrites(TestHost &host)
{
    std::vector<PlcVar> sent;
    while (SendFrame *f = host.frame()) {
        if (!TestHost::isAttachFrame(*f) && host.info.cycleCount + 1 >= host.info.cycleLimit)
            sent.push_back(f->var);
        host.answerGood();
    }
    return sent;
}

} // namespace

TEST(GetRegister, OverviewExampleThroughARead)
{
    TestHost host;
    host.attach();
    for (int k = 0; k < 13; ++k)
        host.plc.words[MemR][k] = quint16(0x1100 + k);
    // Words 10 to 12 of the image hold other values, and the read must not reach them.
    host.info.writeMode = 0;
    setRegister(MemR, "11", hexBytes("0A A0 0B B0 0C C0"), 3);
    host.info.writeMode = 2;
    PlcVar r = hostRequest(MemR, "1", 10);
    AddListReadVar(&r);
    SendFrame *f = host.frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->bytes.size(), 24);
    const QByteArray reply = host.goodReplyTo(*f);
    ASSERT_EQ(reply.size(), 35);
    EXPECT_EQ(host.reply(reply)->result, 1);
    EXPECT_EQ(getRegister(MemR, "1", 10), reply.mid(9, 20));
    EXPECT_EQ(getRegister(MemR, "11", 3), hexBytes("0A A0 0B B0 0C C0"));
}

TEST(GetRegister, BitsAsBytesAndOtherBytesKept)
{
    TestHost host(imageOnly());
    setRegister(MemM, "11", hexBytes("01"), 1);
    EXPECT_EQ(getRegister(MemM, "10", 3), hexBytes("00 01 00"));
    setRegister(MemR, "1", hexBytes("34 12 78 56"), 2);
    EXPECT_EQ(getRegister(MemR, "1", 2, QByteArray(10, '\x7F')), hexBytes("34 12 78 56 7F 7F 7F 7F 7F 7F"));
}

TEST(GetRegister, RefusalsAndNoOps)
{
    TestHost host(imageOnly());
    setRegister(MemR, "1", hexBytes("34 12"), 1);
    QByteArray values = hexBytes("AA BB");
    EXPECT_EQ(GetRegisterData(0, MemR, QStringLiteral("0"), 0, &values, 1), 0);
    EXPECT_EQ(GetRegisterData(0, MemR, QStringLiteral("x"), 0, &values, 1), 0);
    EXPECT_EQ(values, hexBytes("AA BB"));
    // No area, or no elements: the host's bytes stay as they are.
    for (int memType : {12, -1, INT_MIN})
        EXPECT_EQ(GetRegisterData(0, memType, QStringLiteral("1"), 0, &values, 1), 1);
    for (int count : {0, -3, INT_MIN})
        EXPECT_EQ(GetRegisterData(0, MemR, QStringLiteral("1"), 0, &values, count), 1);
    EXPECT_EQ(values, hexBytes("AA BB"));
    host.info.multiStation = 1;
    EXPECT_EQ(GetRegisterData(0, MemR, QStringLiteral("1"), 0, &values, 1), 1);
    EXPECT_EQ(values, hexBytes("AA BB"));
}

TEST(GetRegister, RangesPastTheAreaAreClipped)
{
    TestHost host(imageOnly());
    setRegister(MemR, "32768", hexBytes("01 02"), 1);
    EXPECT_EQ(getRegister(MemR, "32768", 5), hexBytes("01 02"));
    EXPECT_EQ(getRegister(MemR, "40000", INT_MAX), QByteArray());
    EXPECT_EQ(getRegister(MemT, "1", INT_MAX).size(), 256);
}

TEST(SetRegister, ImageOnlyModeWritesThroughAndQueuesNothing)
{
    TestHost host(imageOnly());
    host.attach();
    // Only mode 2 queues writes; every other value writes the image alone.
    const int modes[] = {0, 1, 3, -1, 102};
    for (int mode : modes) {
        host.info.writeMode = mode;
        const QByteArray value = QByteArray(1, char(mode)) + '\x12';
        EXPECT_EQ(setRegister(MemR, "5", value, 1), 1) << "writeMode " << mode;
        EXPECT_EQ(getRegister(MemR, "5", 1), value) << "writeMode " << mode;
        EXPECT_EQ(setRegister(MemQ, "3", hexBytes("01"), 1), 1) << "writeMode " << mode;
        EXPECT_EQ(host.frame(), nullptr) << "writeMode " << mode;
    }
    host.info.writeMode = 0;
    EXPECT_EQ(getRegister(MemQ, "3", 1), hexBytes("01"));
    EXPECT_EQ(setRegister(MemR, "0", hexBytes("34 12"), 1), 0);
    // A code that names no area has nothing to write; any count is bounded by the data.
    EXPECT_EQ(setRegister(12, "5", hexBytes("77 77"), 1), 1);
    EXPECT_EQ(setRegister(MemR, "5", hexBytes("56 78"), INT_MAX), 1);
    EXPECT_EQ(setRegister(MemR, "7", hexBytes("56 78"), -4), 1);
    EXPECT_EQ(getRegister(MemR, "5", 3), hexBytes("56 78 00 00 00 00"));
    EXPECT_EQ(host.frame(), nullptr);
    // Image-only on a multi-station link changes nothing.
    host.info.multiStation = 1;
    EXPECT_EQ(setRegister(MemR, "6", hexBytes("34 12"), 1), 1);
    host.info.multiStation = 0;
    EXPECT_EQ(getRegister(MemR, "6", 1), hexBytes("00 00"));
}

TEST(SetRegister, BitsQueueOneWriteEachInOrder)
{
    TestHost host;
    host.attach();
    EXPECT_EQ(setRegister(MemQ, "1", hexBytes("01 00 01"), 3, 9, 4, 5), 3);
    // On a good link a queued value shows in the image only once its frame is built.
    EXPECT_EQ(getRegister(MemQ, "1", 3), hexBytes("00 00 00"));
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(getRegister(MemQ, "1", 3), hexBytes("01 00 00"));
    const std::vector<PlcVar> sent = sentWrites(host);
    ASSERT_EQ(sent.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].address, i);
        EXPECT_EQ(sent[i].count, 1);
        EXPECT_EQ(sent[i].station, 1); // single-station: the default station
        EXPECT_EQ(sent[i].hostId0, 4);
        EXPECT_EQ(sent[i].hostId1, 5);
        EXPECT_EQ(sent[i].direction, 1);
        EXPECT_EQ(sent[i].text2, QStringLiteral("1"));
    }
    EXPECT_EQ(sent[1].data, hexBytes("00"));
    EXPECT_TRUE(host.plc.bit(MemQ, 0));
    EXPECT_FALSE(host.plc.bit(MemQ, 1));
    EXPECT_TRUE(host.plc.bit(MemQ, 2));
    // Written through when their frames were built.
    EXPECT_EQ(getRegister(MemQ, "1", 3), hexBytes("01 00 01"));
}

TEST(SetRegister, WordsCutIntoBlockSizePieces)
{
    LinkSettings s;
    s.blockSize = 64;
    TestHost host(s);
    host.attach();
    QByteArray values;
    for (int k = 0; k < 150; ++k)
        values.append(char(k)).append(char(0x40));
    EXPECT_EQ(setRegister(MemR, "1", values, 150), 3);
    const std::vector<PlcVar> sent = sentWrites(host);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].address, 0);
    EXPECT_EQ(sent[0].count, 64);
    EXPECT_EQ(sent[1].address, 64);
    EXPECT_EQ(sent[2].address, 128);
    EXPECT_EQ(sent[2].count, 22);
    EXPECT_EQ(sent[2].data, values.mid(256, 44));
    EXPECT_EQ(host.plc.word(MemR, 149), 0x4000 + 149);
}

TEST(SetRegister, PiecesNeverExceedOneMultiWordWrite)
{
    LinkSettings s;
    s.blockSize = 500;
    TestHost host(s);
    host.attach();
    EXPECT_EQ(setRegister(MemAQ, "1", QByteArray(600, '\1'), 300), 3);
    const std::vector<PlcVar> sent = sentWrites(host);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].count, 123);
    EXPECT_EQ(sent[1].count, 123);
    EXPECT_EQ(sent[2].count, 54);
}

TEST(SetRegister, ShortValuesArePaddedWithZeros)
{
    TestHost host;
    host.attach();
    setRegister(MemR, "1", hexBytes("11 22 33"), 3);
    const std::vector<PlcVar> sent = sentWrites(host);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, hexBytes("11 22 33 00 00 00"));
}

TEST(SetRegister, RefusedCalls)
{
    TestHost host;
    EXPECT_EQ(setRegister(12, "1", hexBytes("01"), 1), 0);
    EXPECT_EQ(setRegister(-1, "1", hexBytes("01"), 1), 0);
    EXPECT_EQ(setRegister(MemR, "1", hexBytes("01 00"), 0), 0);
    EXPECT_EQ(setRegister(MemR, "1", hexBytes("01 00"), -4), 0);
    EXPECT_EQ(setRegister(MemQ, "1", hexBytes("01"), 0), 0);
    EXPECT_EQ(setRegister(MemR, "-1", hexBytes("01 00"), 1), 0);
    EXPECT_EQ(setRegister(MemR, "abc", hexBytes("01 00"), 1), 0);
    for (int blockSize : {0, -2, INT_MIN}) {
        host.info.blockSize = blockSize;
        EXPECT_EQ(setRegister(MemR, "1", hexBytes("01 00"), 1), 0);
    }
    host.attach();
    EXPECT_EQ(host.frame(), nullptr);
}

TEST(SetRegister, HugeCountsAreClippedToTheArea)
{
    LinkSettings s;
    s.blockSize = 100;
    TestHost host(s);
    EXPECT_EQ(setRegister(MemR, "32700", QByteArray(), INT_MAX), 1);
    EXPECT_EQ(setRegister(MemT, "1", QByteArray(), INT_MAX), 257);
    EXPECT_EQ(setRegister(MemR, "40000", QByteArray(), 5), 0);
}

TEST(SetRegister, MultiStationKeepsTheStationArgument)
{
    LinkSettings s;
    s.multiStation = 1;
    TestHost host(s);
    host.attach();
    setRegister(MemR, "1", hexBytes("01 00"), 1, 5);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.frame()->var.station, 5);
}

TEST(SetRegister, WhileTheLinkFailsValuesShowAtOnceNotAtBuild)
{
    TestHost host;
    host.attach();
    PlcVar r = hostRequest(MemR, "100", 1);
    AddListOnceReadVar(&r, 1);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(host.reply(hexBytes("00"))->result, 0); // lastFailed now
    setRegister(MemR, "1", hexBytes("34 12"), 1);
    EXPECT_EQ(getRegister(MemR, "1", 1), hexBytes("34 12"));
    // Overwrite the image; building the write while failing must not restore it.
    host.info.writeMode = 0;
    setRegister(MemR, "1", hexBytes("00 00"), 1);
    host.info.writeMode = 2;
    host.answerGood(); // the read completes: the link is good again
    // The write is built now, with lastFailed clear: written through at build.
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(getRegister(MemR, "1", 1), hexBytes("34 12"));
}

TEST(SetRegister, BuildingAWriteWhileFailingLeavesTheImage)
{
    LinkSettings s;
    s.retryLimit = 0;
    TestHost host(s);
    host.attach();
    PlcVar r = hostRequest(MemR, "100", 1);
    AddListOnceReadVar(&r, 1);
    ASSERT_NE(host.frame(), nullptr);
    host.noReply(); // given up: the link is failing until a good reply
    host.attach();  // an accepted attach does not count as one
    PlcVar w = hostRequest(MemR, "1", 1, 1, hexBytes("34 12"));
    AddListWriteVar(&w, 0);
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_EQ(getRegister(MemR, "1", 1), hexBytes("00 00"));
    host.answerGood();
    EXPECT_EQ(host.plc.word(MemR, 0), 0x1234);
    EXPECT_EQ(getRegister(MemR, "1", 1), hexBytes("00 00"));
}

TEST(SetRegister, ByteSumWritesAlwaysWriteThrough)
{
    LinkSettings s;
    s.sumFraming = 1;
    TestHost host(s);
    PlcVar r = hostRequest(MemR, "100", 1);
    AddListOnceReadVar(&r, 1);
    ASSERT_NE(host.frame(), nullptr);
    host.reply(hexBytes("00")); // failing
    PlcVar w = hostRequest(MemR, "1", 1, 1, hexBytes("34 12"));
    AddListWriteVar(&w, 1);
    host.info.retryLimit = 0;
    host.reply(hexBytes("00")); // the read is given up, queues purged
    AddListWriteVar(&w, 1);
    ASSERT_NE(host.frame(), nullptr); // built while lastFailed is set
    EXPECT_EQ(getRegister(MemR, "1", 1), hexBytes("34 12"));
}

TEST(Notification, CallbackMayReadTheImage)
{
    TestHost host;
    host.registerCallback();
    host.attach();
    host.plc.words[MemR][0] = 0x4321;
    TestHost::onNotify = [] { return getRegister(MemR, "1", 1); };
    PlcVar r = hostRequest(MemR, "1", 1);
    r.hostId0 = 1;
    AddListOnceReadVar(&r, 0);
    host.answerGood();
    ASSERT_EQ(TestHost::notifications.size(), 1u);
    EXPECT_EQ(TestHost::readInCallback, hexBytes("21 43"));
    TestHost::onNotify = nullptr;
}
