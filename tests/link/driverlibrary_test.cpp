// Binding the driver by name: the built library binds completely, and a
// library that is missing or lacks an export is refused with a message.
#include "driverlibrary.h"

#include "linkfixture.h"

#include <gtest/gtest.h>

TEST(DriverLibrary, BuiltLibraryBindsEveryExport)
{
    DriverLibrary &library = builtDriver();
    ASSERT_TRUE(library.isLoaded());
    const DriverApi &api = library.api();
    // Calls that touch no link state show that each name found its own entry point.
    EXPECT_EQ(api.queryFinishFlag(), 1);
    EXPECT_EQ(api.plcAddressChangeIntef(MemR, QStringLiteral("100")), 99);
    EXPECT_EQ(api.plcAddressChangeIntef(MemR, QStringLiteral("0")), -1);
    EXPECT_EQ(api.flashLocalRegister(1, 2, 3), 3);
    EXPECT_TRUE(api.setComInfo && api.registCallBackFuncIntf && api.comCommunication && api.dataCom
                && api.addListReadVar && api.reCreatReadVarList && api.addListWriteVar
                && api.addListOnceReadVar && api.getRegisterData && api.setRegisterData);
}

TEST(DriverLibrary, MissingFileIsRefused)
{
    DriverLibrary library;
    QString error;
    EXPECT_FALSE(library.load(QStringLiteral("/nonexistent/libsnpxdriver.so"), &error));
    EXPECT_FALSE(library.isLoaded());
    EXPECT_TRUE(error.contains(QLatin1String("/nonexistent/libsnpxdriver.so"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QLatin1Char('\n')));
}

TEST(DriverLibrary, LibraryLackingAnExportIsRefusedByName)
{
    DriverLibrary library;
    QString error;
    EXPECT_FALSE(library.load(QStringLiteral(SNPX_PARTIAL_DRIVER_PATH), &error));
    EXPECT_FALSE(library.isLoaded());
    // The stand-in has the first three; the fourth is the first one missing.
    EXPECT_TRUE(error.contains(QLatin1String("'PLCAddressChangeIntef'"))) << error.toStdString();
    EXPECT_EQ(library.api().setComInfo, nullptr);
}
