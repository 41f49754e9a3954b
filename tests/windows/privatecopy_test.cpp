// Links side by side on Windows: each loads a private copy of snpxdriver.dll
// with LoadLibrary (through QLibrary), gets a driver object of its own, and
// leaves nothing behind once its copy is freed: Windows refuses to delete a
// DLL that is still loaded, so a copy gone from disk was unloaded first.
#include "driverlibrary.h"
#include "privatedriver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

namespace {

ComInfo linkInfo(int station)
{
    ComInfo info{};
    info.blockSize = 32;
    info.retryLimit = 2;
    info.localDevice = 1;
    info.defaultStation = station;
    info.writeMode = 2;
    return info;
}

// The driver sets itself up with the PLC before anything else: one attach exchange.
bool attach(const DriverApi &api, ComInfo *info)
{
    SendFrame *frame = api.comCommunication();
    if (!frame || frame->sendLength != 24)
        return false;
    QByteArray reply(24, '\0');
    reply[0] = 0x1B;
    reply[23] = 0x69;
    return api.dataCom(&reply, reply.size())->result == 1 && info->needAttach == 0;
}

bool loadedAt(const QString &path)
{
    return GetModuleHandleW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16())) != nullptr;
}

class PrivateCopies : public ::testing::Test {
protected:
    int argc = 1;
    char name[16] = "privatecopies";
    char *argv[1] = {name};
    QCoreApplication app{argc, argv};
};

TEST_F(PrivateCopies, EachLinkHasADriverOfItsOwnAndItsCopyGoesWithIt)
{
    const QString source = DriverLibrary::defaultPath();
    ASSERT_TRUE(QFileInfo::exists(source)) << source.toStdString();
    auto first = std::make_unique<PrivateDriver>();
    auto second = std::make_unique<PrivateDriver>();
    QString error;
    ASSERT_TRUE(first->load(source, &error)) << error.toStdString();
    ASSERT_TRUE(second->load(source, &error)) << error.toStdString();
    const QString firstCopy = first->copyPath();
    const QString secondCopy = second->copyPath();
    EXPECT_NE(firstCopy, secondCopy);
    EXPECT_NE(QFileInfo(firstCopy).absoluteFilePath(), QFileInfo(source).absoluteFilePath());
    EXPECT_TRUE(loadedAt(firstCopy) && loadedAt(secondCopy));
    // Two mappings, not one counted twice.
    EXPECT_NE(reinterpret_cast<void *>(first->api().setComInfo), reinterpret_cast<void *>(second->api().setComInfo));

    // What one link's driver does is not seen by the other's.
    ComInfo a = linkInfo(1);
    a.writeMode = 0;   // writes go into the image only
    ComInfo b = linkInfo(2);
    ASSERT_EQ(first->api().setComInfo(&a), &a);
    ASSERT_EQ(second->api().setComInfo(&b), &b);
    ASSERT_TRUE(attach(first->api(), &a));
    EXPECT_NE(b.needAttach, 0);
    QByteArray value("\x34\x12", 2);
    ASSERT_EQ(first->api().setRegisterData(QString(), MemR, QStringLiteral("5"), 1, &value, 1, 0, 0), 1);
    QByteArray seen;
    ASSERT_EQ(first->api().getRegisterData(0, MemR, QStringLiteral("5"), 0, &seen, 1), 1);
    EXPECT_EQ(seen, value);
    seen.clear();
    ASSERT_EQ(second->api().getRegisterData(0, MemR, QStringLiteral("5"), 0, &seen, 1), 1);
    EXPECT_EQ(seen, QByteArray(2, '\0'));
    // The second still asks for its own attach.
    SendFrame *frame = second->api().comCommunication();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->sendLength, 24);

    // The first link closes: its copy is freed and removed, the second's stays in use.
    first.reset();
    EXPECT_FALSE(loadedAt(firstCopy));
    EXPECT_FALSE(QFileInfo::exists(firstCopy)) << firstCopy.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(firstCopy).absolutePath())) << firstCopy.toStdString();
    EXPECT_TRUE(attach(second->api(), &b));
    second.reset();
    EXPECT_FALSE(QFileInfo::exists(secondCopy)) << secondCopy.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(secondCopy).absolutePath())) << secondCopy.toStdString();
    EXPECT_TRUE(QFileInfo::exists(source));
}

TEST_F(PrivateCopies, AMissingSourceIsNamed)
{
    PrivateDriver driver;
    QString error;
    const QString missing = QCoreApplication::applicationDirPath() + QStringLiteral("/nosuchdriver.dll");
    EXPECT_FALSE(driver.load(missing, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("nosuchdriver.dll"))) << error.toStdString();
}

} // namespace
