// `snpx tap` with its PLC side behind a real device server in telnet mode: the tap sets the
// server's serial port from its own line settings, and a poll through it reads and writes the
// PLC, bytes 0xFF included.
#include "networklink.h"
#include "toolrun.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

using TapThroughSer2net = NetworkLink;

TEST_F(TapThroughSer2net, SetsTheServersPortAndPassesThePollThrough)
{
    QString slave;
    startPlcOnPty(SimOptions(), &slave);
    plc->memory().setWord(MemR, 0, 0xFFFF);
    plc->memory().setWord(MemR, 1, 0x12FF);
    deviceServer = std::make_unique<Ser2net>(Ser2net::Mode::Rfc2217, slave);
    ASSERT_TRUE(deviceServer->running()) << deviceServer->failure().toStdString();

    // ser2net starts the pty at 19200 8O1: the tap asks for 9600 and two stop bits.
    const QStringList line = {QStringLiteral("--baud"), QStringLiteral("9600"), QStringLiteral("--stop-bits"), QStringLiteral("2")};
    QProcess tap;
    tap.start(QStringLiteral(SNPX_TOOL_PATH), QStringList{QStringLiteral("tap"), QStringLiteral("--pty"), QStringLiteral("--plc"),
                                                          QStringLiteral("rfc2217:") + deviceServer->address(), QStringLiteral("--json")}
                                                  + line);
    ASSERT_TRUE(tap.waitForStarted(e2eWaitMs));
    while (!tap.canReadLine() && tap.waitForReadyRead(e2eWaitMs)) {
    }
    const QString panelSide = QJsonDocument::fromJson(tap.readLine()).object().value(QStringLiteral("pty")).toString();
    ASSERT_FALSE(panelSide.isEmpty()) << tap.readAllStandardError().constData();

    const ToolRun poll = runTool(QStringList{QStringLiteral("poll"), QStringLiteral("--port"), panelSide, QStringLiteral("--unpaced"), QStringLiteral("--json"),
                                             QStringLiteral("--cycles"), QStringLiteral("2"), QStringLiteral("--read"), QStringLiteral("%R1:3"),
                                             QStringLiteral("--write"), QStringLiteral("%R3=0xFFFF")}
                                 + line);
    // While the tap holds the connection: ser2net may reset the port once it closes.
    struct termios mode {};
    EXPECT_TRUE(ptyMode(&mode));
    tap.terminate();
    ASSERT_TRUE(tap.waitForFinished(e2eWaitMs));
    EXPECT_EQ(tap.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tap.exitCode(), 0) << tap.readAllStandardError().constData();
    ASSERT_EQ(poll.exitCode, 0) << poll.err.constData();

    const QList<QByteArray> cycles = lines(poll.out);
    ASSERT_FALSE(cycles.isEmpty());
    const QJsonArray values = QJsonDocument::fromJson(cycles.constLast()).object().value(QStringLiteral("reads")).toArray()
                                  .at(0).toObject().value(QStringLiteral("values")).toArray();
    EXPECT_EQ(values, (QJsonArray{0xFFFF, 0x12FF, 0xFFFF}));
    EXPECT_EQ(plc->memory().word(MemR, 2), 0xFFFF);

    const QList<QByteArray> watched = lines(tap.readAllStandardOutput());
    ASSERT_FALSE(watched.isEmpty());
    const QJsonObject figures = QJsonDocument::fromJson(watched.constLast()).object().value(QStringLiteral("figures")).toObject();
    EXPECT_GT(figures.value(QStringLiteral("replies")).toInt(), 0);
    EXPECT_EQ(figures.value(QStringLiteral("badChecks")).toInt(), 0);
    EXPECT_EQ(figures.value(QStringLiteral("noReply")).toInt(), 0);
    EXPECT_EQ(cfgetospeed(&mode), speed_t(B9600));
    EXPECT_TRUE(mode.c_cflag & CSTOPB);

}
