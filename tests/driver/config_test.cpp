// Load state, configuration exports, and what every export does before
// SetComInfo or with null pointers.
#include "testhost.h"

#include <gtest/gtest.h>

TEST(Configuration, AddressTextConversion)
{
    struct Case { const char *text; int index; };
    // Beyond the int range the text does not convert; Qt's rule takes blanks around it and a plus sign.
    for (const Case &c : {Case{"1", 0}, {"100", 99}, {"0", -1}, {"-5", -1}, {"", -1}, {"abc", -1},
                          {"2147483647", 2147483646}, {"2147483648", -1}, {"-2147483648", -1}, {"1e3", -1},
                          {" 7 ", 6}, {"+7", 6}})
        for (int memType : {0, 11, 99})
            EXPECT_EQ(PLCAddressChangeIntef(memType, QString::fromLatin1(c.text)), c.index) << c.text;
}

TEST(Configuration, SmallExports)
{
    EXPECT_EQ(QueryFinishFlag(), 1);
    EXPECT_EQ(FlashLocalRegister(1, 2, 3), 3);
    EXPECT_EQ(RegistCallBackFuncIntf(nullptr, 42), 42);
    ComInfo info{};
    info.clearOnSet = 5;
    EXPECT_EQ(SetComInfo(&info), &info);
    EXPECT_EQ(info.needAttach, 1);
    EXPECT_EQ(info.clearOnSet, 0);
    EXPECT_EQ(QueryFinishFlag(), 1);
}

TEST(Configuration, NullCallbackIsNeverCalled)
{
    TestHost host;
    EXPECT_EQ(RegistCallBackFuncIntf(nullptr, 9), 9);
    host.attach();
    PlcVar r = hostRequest(MemR, "1", 1);
    r.hostId0 = 1;
    AddListOnceReadVar(&r, 0);
    EXPECT_EQ(host.answerGood()->result, 1); // the last piece finds no callback to call
    EXPECT_EQ(host.frame(), nullptr);
}

TEST(Configuration, DataComRightAfterLoad)
{
    QByteArray junk = hexBytes("1B 00 FF");
    PlcVar *r = DataCom(&junk, 3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->result, 1);
    EXPECT_EQ(r->hostId0, 0);
    EXPECT_EQ(r->memType, 0);
    EXPECT_TRUE(r->text1.isEmpty() && r->text2.isEmpty() && r->data.isEmpty());
    EXPECT_EQ(DataCom(nullptr, 10), r);
}

TEST(Configuration, ExportsBeforeSetComInfoRefuseAndTouchNothing)
{
    EXPECT_EQ(ComCommunication(), nullptr);
    QList<ReadItem *> items;
    ReadItem item;
    item.memType = MemR;
    item.addressText = QStringLiteral("1");
    item.count = 4;
    items << &item;
    EXPECT_EQ(ReCreatReadVarList(&items), 0);
    PlcVar once = hostRequest(MemR, "1", 4);
    EXPECT_EQ(AddListOnceReadVar(&once, 0), 0);
    EXPECT_EQ(once.address, 0);
    QByteArray values = hexBytes("AA BB");
    EXPECT_EQ(GetRegisterData(0, MemR, QStringLiteral("1"), 0, &values, 1), 0);
    EXPECT_EQ(values, hexBytes("AA BB"));
    EXPECT_EQ(SetRegisterData(QString(), MemR, QStringLiteral("1"), 1, &values, 1, 0, 0), 0);
    // Whatever the request, good or unframeable, and forced or not.
    for (PlcVar w : {hostRequest(MemR, "1", 1, 1, hexBytes("01 00")), hostRequest(12, "1", -5, 1)})
        for (int force : {0, 1})
            EXPECT_EQ(AddListWriteVar(&w, force), 0);
    PlcVar cyclic = hostRequest(MemR, "1", 4);
    EXPECT_EQ(AddListReadVar(&cyclic), 0);
    EXPECT_EQ(ComCommunication(), nullptr);

    // Nothing was kept for later: once configured, the lists start empty.
    TestHost host;
    host.attach();
    EXPECT_EQ(host.frame(), nullptr);
    EXPECT_EQ(AddListReadVar(&cyclic), 1);
    PlcVar w = hostRequest(MemR, "1", 1, 1, hexBytes("01 00"));
    EXPECT_EQ(AddListWriteVar(&w, 0), 1);
}

TEST(Configuration, NullPointersAreRefused)
{
    TestHost host;
    EXPECT_EQ(SetComInfo(nullptr), nullptr);
    EXPECT_EQ(AddListReadVar(nullptr), 0);
    EXPECT_EQ(AddListWriteVar(nullptr, 0), 0);
    EXPECT_EQ(AddListOnceReadVar(nullptr, 0), 0);
    EXPECT_EQ(ReCreatReadVarList(nullptr), 0);
    EXPECT_EQ(GetRegisterData(0, MemR, QStringLiteral("1"), 0, nullptr, 1), 0);
    EXPECT_EQ(SetRegisterData(QString(), MemR, QStringLiteral("1"), 1, nullptr, 1, 0, 0), 0);
    // The record handed over before is still the one in use.
    ASSERT_NE(host.frame(), nullptr);
    EXPECT_TRUE(TestHost::isAttachFrame(*host.frame()));
}

TEST(Configuration, SecondRecordReplacesTheFirst)
{
    TestHost first;
    first.attach();
    LinkSettings s;
    s.blockSize = 4;
    TestHost second(s);
    EXPECT_EQ(second.info.needAttach, 1);
    second.attach();
    EXPECT_EQ(second.info.needAttach, 0);
    EXPECT_EQ(first.info.needAttach, 0); // accepted before the switch, not touched after it
    PlcVar once = hostRequest(MemR, "1", 10);
    EXPECT_EQ(AddListOnceReadVar(&once, 0), 3); // cut by the second record's blockSize
}
