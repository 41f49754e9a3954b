// Loads the built library the way a host does, by path and export name, and
// runs the documented example through the resolved functions.
#include "snpxdriver.h"

#include "bcc.h"

#include <gtest/gtest.h>

#include <QtCore/QLibrary>

namespace {

struct Api {
    decltype(&SetComInfo) setComInfo = nullptr;
    decltype(&RegistCallBackFuncIntf) registCallBackFuncIntf = nullptr;
    decltype(&FlashLocalRegister) flashLocalRegister = nullptr;
    decltype(&PLCAddressChangeIntef) plcAddressChangeIntef = nullptr;
    decltype(&QueryFinishFlag) queryFinishFlag = nullptr;
    decltype(&ComCommunication) comCommunication = nullptr;
    decltype(&DataCom) dataCom = nullptr;
    decltype(&AddListReadVar) addListReadVar = nullptr;
    decltype(&ReCreatReadVarList) reCreatReadVarList = nullptr;
    decltype(&AddListWriteVar) addListWriteVar = nullptr;
    decltype(&AddListOnceReadVar) addListOnceReadVar = nullptr;
    decltype(&GetRegisterData) getRegisterData = nullptr;
    decltype(&SetRegisterData) setRegisterData = nullptr;
};

template <typename F>
bool resolve(QLibrary &library, const char *name, F &function)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

} // namespace

TEST(LoadedLibrary, ResolvesEveryExportAndRunsTheExample)
{
    QLibrary library(QStringLiteral(SNPX_DRIVER_PATH));
    ASSERT_TRUE(library.load()) << qPrintable(library.errorString());
    Api api;
    EXPECT_TRUE(resolve(library, "SetComInfo", api.setComInfo));
    EXPECT_TRUE(resolve(library, "RegistCallBackFuncIntf", api.registCallBackFuncIntf));
    EXPECT_TRUE(resolve(library, "FlashLocalRegister", api.flashLocalRegister));
    EXPECT_TRUE(resolve(library, "PLCAddressChangeIntef", api.plcAddressChangeIntef));
    EXPECT_TRUE(resolve(library, "QueryFinishFlag", api.queryFinishFlag));
    EXPECT_TRUE(resolve(library, "ComCommunication", api.comCommunication));
    EXPECT_TRUE(resolve(library, "DataCom", api.dataCom));
    EXPECT_TRUE(resolve(library, "AddListReadVar", api.addListReadVar));
    EXPECT_TRUE(resolve(library, "ReCreatReadVarList", api.reCreatReadVarList));
    EXPECT_TRUE(resolve(library, "AddListWriteVar", api.addListWriteVar));
    EXPECT_TRUE(resolve(library, "AddListOnceReadVar", api.addListOnceReadVar));
    EXPECT_TRUE(resolve(library, "GetRegisterData", api.getRegisterData));
    EXPECT_TRUE(resolve(library, "SetRegisterData", api.setRegisterData));
    ASSERT_FALSE(HasFailure());

    EXPECT_EQ(api.queryFinishFlag(), 1);
    EXPECT_EQ(api.plcAddressChangeIntef(11, QStringLiteral("100")), 99);

    ComInfo info{};
    info.blockSize = 32;
    info.retryLimit = 2;
    info.localDevice = 1;
    info.defaultStation = 1;
    ASSERT_EQ(api.setComInfo(&info), &info);

    // Attach.
    SendFrame *frame = api.comCommunication();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->sendLength, 24);
    QByteArray attach(24, '\0');
    attach[0] = 0x1B;
    attach[23] = 0x69;
    EXPECT_EQ(api.dataCom(&attach, 24)->result, 1);

    // A screen polls %R 1..10.
    ReadItem item;
    item.memType = MemR;
    item.addressText = QStringLiteral("1");
    item.count = 10;
    QList<ReadItem *> items{&item};
    ASSERT_EQ(api.reCreatReadVarList(&items), 1);

    frame = api.comCommunication();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->bytes.left(frame->sendLength),
              QByteArray::fromHex("1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD"));
    ASSERT_EQ(frame->replyLength, 35);

    QByteArray reply(35, '\0');
    reply[0] = 0x1B;
    for (int i = 0; i < 20; ++i)
        reply[9 + i] = char(0x10 + i);
    reply[34] = char(computeBcc(reply.constData(), 34));
    EXPECT_EQ(api.dataCom(&reply, 35)->result, 1);

    QByteArray values;
    EXPECT_EQ(api.getRegisterData(0, MemR, QStringLiteral("1"), 0, &values, 10), 1);
    EXPECT_EQ(values, reply.mid(9, 20));
}
