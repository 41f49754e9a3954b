// A Windows host's view of the DLL: it loads snpxdriver.dll from its own
// folder with LoadLibrary, resolves the exports by their plain names with
// GetProcAddress and drives one link through the pointers, as a panel does.
#include "testbytes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

namespace {

// An export typed by the header's own declaration, so that a change of
// signature or calling convention there shows here. decltype keeps the
// program from linking the DLL: it is loaded only by LoadLibrary.
#define EXPORTED(name) function<decltype(&name)>(#name)

const char *const exportNames[] = {
    "SetComInfo", "RegistCallBackFuncIntf", "FlashLocalRegister", "PLCAddressChangeIntef",
    "QueryFinishFlag", "ComCommunication", "DataCom", "AddListReadVar", "ReCreatReadVarList",
    "AddListWriteVar", "AddListOnceReadVar", "GetRegisterData", "SetRegisterData",
};

// Each test loads the library afresh and unloads it at the end, so each
// starts with a newly constructed driver.
class WindowsHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(load()) << "LoadLibrary failed, error " << GetLastError();
        info.blockSize = 32;
        info.retryLimit = 2;
        info.localDevice = 1;
        info.defaultStation = 1;
        info.writeMode = 2;
    }

    void TearDown() override
    {
        if (module) {
            EXPECT_TRUE(FreeLibrary(module));
        }
    }

    bool load()
    {
        module = LoadLibraryW(L"snpxdriver.dll");
        return module != nullptr;
    }

    void unload()
    {
        ASSERT_TRUE(FreeLibrary(module));
        module = nullptr;
    }

    template <typename F>
    F function(const char *name)
    {
        return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
    }

    void attach()
    {
        ASSERT_EQ(EXPORTED(SetComInfo)(&info), &info);
        SendFrame *frame = EXPORTED(ComCommunication)();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->sendLength, 24);
        QByteArray reply(24, '\0');
        reply[0] = 0x1B;
        reply[23] = 0x69;
        ASSERT_EQ(EXPORTED(DataCom)(&reply, reply.size())->result, 1);
        ASSERT_EQ(info.needAttach, 0);
    }

    QByteArray registers(int memType, const char *address, int count)
    {
        QByteArray values;
        EXPECT_EQ(EXPORTED(GetRegisterData)(0, memType, QString::fromLatin1(address), 0, &values, count), 1);
        return values;
    }

    HMODULE module = nullptr;
    ComInfo info{};
};

TEST_F(WindowsHost, EveryExportResolvesByItsPlainName)
{
    for (const char *name : exportNames)
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    // C names, not the decorated forms of another calling convention.
    EXPECT_EQ(GetProcAddress(module, "_SetComInfo"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "SetComInfo@4"), nullptr);
    EXPECT_EQ(EXPORTED(QueryFinishFlag)(), 1);
    EXPECT_EQ(EXPORTED(FlashLocalRegister)(1, 2, 3), 3);
    // A QString passed by value crosses into the DLL intact.
    EXPECT_EQ(EXPORTED(PLCAddressChangeIntef)(MemR, QStringLiteral("100")), 99);
    EXPECT_EQ(EXPORTED(PLCAddressChangeIntef)(MemR, QStringLiteral("abc")), -1);
}

TEST_F(WindowsHost, CyclicReadOfTenWordsThenAWrite)
{
    attach();

    ReadItem item;
    item.memType = MemR;
    item.addressText = QStringLiteral("1");
    item.count = 10;
    QList<ReadItem *> items{&item};
    ASSERT_EQ(EXPORTED(ReCreatReadVarList)(&items), 1);

    SendFrame *frame = EXPORTED(ComCommunication)();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->bytes.left(frame->sendLength),
              hexBytes("1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD"));
    ASSERT_EQ(frame->replyLength, 35);
    QByteArray words;
    for (int i = 0; i < 20; ++i)
        words += char(0x10 + i);
    QByteArray reply = replyOf(35, words);
    EXPECT_EQ(EXPORTED(DataCom)(&reply, reply.size())->result, 1);
    EXPECT_EQ(registers(MemR, "1", 10), words);

    // A screen sets %R101; the write goes out before the next read block.
    QByteArray value = hexBytes("34 12");
    const auto setRegisterData = EXPORTED(SetRegisterData);
    EXPECT_EQ(setRegisterData(QStringLiteral("screen"), MemR, QStringLiteral("101"), 1, &value, 1, 7, 8), 1);
    frame = EXPORTED(ComCommunication)();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->bytes.left(frame->sendLength),
              hexBytes("1B 58 00 00 00 00 00 00 00 00 02 08 64 00 01 00 34 12 17 00 00 00 00 06"));
    ASSERT_EQ(frame->replyLength, 15);
    reply = replyOf(15);
    const PlcVar *result = EXPORTED(DataCom)(&reply, reply.size());
    EXPECT_EQ(result->result, 1);
    EXPECT_EQ(result->direction, 1);
    EXPECT_TRUE(result->data.isEmpty());
    EXPECT_EQ(registers(MemR, "101", 1), value);

    frame = EXPORTED(ComCommunication)();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->var.direction, 0);
}

TEST_F(WindowsHost, UnloadLeavesTheHostRecordAndReloadStartsAfresh)
{
    info.writeMode = 0; // image only
    ASSERT_EQ(EXPORTED(SetComInfo)(&info), &info);
    QByteArray value = hexBytes("CD AB");
    ASSERT_EQ(EXPORTED(SetRegisterData)(QString(), MemR, QStringLiteral("5"), 1, &value, 1, 0, 0), 1);
    ASSERT_EQ(registers(MemR, "5", 1), value);

    ComInfo before;
    std::memcpy(&before, &info, sizeof info);
    unload();
    EXPECT_EQ(std::memcmp(&before, &info, sizeof info), 0);

    ASSERT_TRUE(load());
    // A new driver: no record yet, so nothing to send; then an empty image.
    EXPECT_EQ(EXPORTED(ComCommunication)(), nullptr);
    ASSERT_EQ(EXPORTED(SetComInfo)(&info), &info);
    EXPECT_EQ(registers(MemR, "5", 1), hexBytes("00 00"));
}

} // namespace
