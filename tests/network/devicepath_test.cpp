// The whole link through a real device server: ser2net in front of the
// simulator's pty, in raw mode and in telnet mode with RFC 2217; and the
// simulator on a TCP port of its own.
#include "networklink.h"

#include "frames.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct PathCase {
    const char *name;
    Ser2net::Mode mode;
    LineOptions::Kind kind;
};

void PrintTo(const PathCase &c, std::ostream *os) { *os << c.name; }

class ThroughSer2net : public NetworkLink, public ::testing::WithParamInterface<PathCase> {};

void presetMemory(PlcMemory &memory)
{
    const quint16 words[] = {0x0000, 0xFFFF, 0x00FF, 0xFF00, 0x1234, 0xFEFF, 0x0D0A, 0x8000};
    for (int i = 0; i < 8; ++i)
        memory.setWord(MemR, i, words[i]);
    for (int i = 0; i < 16; i += 3)
        memory.setBit(MemM, i, true);
}

} // namespace

// Values with FF bytes in them read right, and writes arrive, 0xFFFF too.
TEST_P(ThroughSer2net, PolledValuesAndWritesMatchThePlc)
{
    QString slave;
    startPlcOnPty(SimOptions(), &slave);
    presetMemory(plc->memory());
    deviceServer = std::make_unique<Ser2net>(GetParam().mode, slave);
    ASSERT_TRUE(deviceServer->running()) << deviceServer->failure().toStdString();
    const QVector<AreaRange> reads = {range("%R1:8"), range("%M1:16")};
    startSession(overNetwork(GetParam().kind, deviceServer->address()), reads,
                 {assignment("%R20=0xFFFF"), assignment("%R21=0x12FF,0xFF34"), assignment("%Q3=1")});
    ASSERT_TRUE(waitCycles(3));
    expectValuesMatchMemory(reads);
    EXPECT_EQ(plc->memory().word(MemR, 19), 0xFFFF);
    EXPECT_EQ(plc->memory().word(MemR, 20), 0x12FF);
    EXPECT_EQ(plc->memory().word(MemR, 21), 0xFF34);
    EXPECT_TRUE(plc->memory().bit(MemQ, 2));
    EXPECT_EQ(session->stats().giveUps(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ThroughSer2net,
                         ::testing::Values(PathCase{"Raw", Ser2net::Mode::Raw, LineOptions::Kind::RawTcp},
                                           PathCase{"Rfc2217", Ser2net::Mode::Rfc2217, LineOptions::Kind::Rfc2217}),
                         [](const ::testing::TestParamInfo<PathCase> &info) { return std::string(info.param.name); });

using SerialSettingsOverTelnet = NetworkLink;

// ser2net starts the pty at 19200 8O1; the host asks for 9600 8E2 (the
// backend checks the server's answers) and polling still works. The
// simulator's end of the pty sees the speed and the stop bits; a pty keeps
// 8 data bits and no parity whatever it is asked.
TEST_F(SerialSettingsOverTelnet, ReachThePty)
{
    QString slave;
    startPlcOnPty(SimOptions(), &slave);
    deviceServer = std::make_unique<Ser2net>(Ser2net::Mode::Rfc2217, slave);
    ASSERT_TRUE(deviceServer->running()) << deviceServer->failure().toStdString();
    SessionOptions options = overNetwork(LineOptions::Kind::Rfc2217, deviceServer->address());
    options.line.settings.baud = 9600;
    options.line.settings.parity = 'E';
    options.line.settings.stopBits = 2;
    startSession(options, {range("%R1:4")});
    ASSERT_TRUE(waitCycles(1));
    struct termios mode {};
    ASSERT_TRUE(ptyMode(&mode));
    EXPECT_EQ(cfgetospeed(&mode), speed_t(B9600));
    EXPECT_TRUE(mode.c_cflag & CSTOPB);
}

using SimulatorOnTcp = NetworkLink;

// One client at a time: a second one waits while the first polls, and the
// simulator takes the next when one hangs up.
TEST_F(SimulatorOnTcp, ServesOneClientAfterAnother)
{
    startPlcOnTcp(SimOptions());
    presetMemory(plc->memory());
    const QVector<AreaRange> reads = {range("%R1:8"), range("%M1:16")};
    const SessionOptions options = overNetwork(LineOptions::Kind::RawTcp, tcpServer->address());
    startSession(options, reads, {assignment("%R30=0xFFFF")});
    ASSERT_TRUE(waitCycles(2));
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, options.line.port);
    ASSERT_TRUE(waiting.waitForConnected(5000));
    ASSERT_TRUE(waitCycles(2));   // the waiting client does not disturb the first
    expectValuesMatchMemory(reads);
    EXPECT_EQ(plc->memory().word(MemR, 29), 0xFFFF);
    EXPECT_EQ(tcpServer->clientsServed(), 0);
    session->stop();
    session.reset();
    waiting.abort();
    QElapsedTimer clock;
    clock.start();
    while (tcpServer->clientsServed() < 2 && clock.elapsed() < e2eWaitMs)
        QThread::msleep(10);
    EXPECT_EQ(tcpServer->clientsServed(), 2);
    startSession(options, reads);
    ASSERT_TRUE(waitCycles(2));
    expectValuesMatchMemory(reads);
}

// Faults and pacing as on a pty: replies are lost and corrupted, the host
// retries and still reads the memory, and no cycle is quicker than its
// bytes take at the line's speed.
TEST_F(SimulatorOnTcp, FaultsAndPacingAsOnAPty)
{
    SimOptions sim;
    sim.faults.drop = 0.15;
    sim.faults.corrupt = 0.15;
    TcpSimServer::Setup setup;
    setup.pacing.baud = 38400;
    setup.delayMs = 500;
    startPlcOnTcp(sim, setup);
    presetMemory(plc->memory());
    const QVector<AreaRange> reads = {range("%R1:8"), range("%M1:16")};
    SessionOptions options = overNetwork(LineOptions::Kind::RawTcp, tcpServer->address());
    options.line.settings = setup.pacing;
    startSession(options, reads);
    ASSERT_TRUE(waitUntil([&] { return session->stats().retries > 0 && session->stats().readCycles >= 3; }));
    expectValuesMatchMemory(reads);
    const SessionStats stats = session->stats();
    EXPECT_GT(plc->stats().faults, 0u);
    EXPECT_GE(stats.cycleMsTotal, stats.cycleLineMsTotal * 0.95);
}

// A client that connects and sends nothing holds the simulator only until
// another one waits: past the idle time it is dropped for the next.
TEST_F(SimulatorOnTcp, SilentClientMakesWayForAWaitingOne)
{
    TcpSimServer::Setup setup;
    setup.idleMs = 300;
    startPlcOnTcp(SimOptions(), setup);
    presetMemory(plc->memory());
    const SessionOptions options = overNetwork(LineOptions::Kind::RawTcp, tcpServer->address());
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, options.line.port);
    ASSERT_TRUE(silent.waitForConnected(5000));
    const QVector<AreaRange> reads = {range("%R1:8")};
    startSession(options, reads);
    ASSERT_TRUE(waitCycles(2));
    expectValuesMatchMemory(reads);
    EXPECT_EQ(tcpServer->clientsDropped(), 1);
    EXPECT_FALSE(silent.waitForReadyRead(100) && silent.state() == QAbstractSocket::ConnectedState);
}

// A request followed at once by a half-close (shutdown of the client's
// sending side) is answered in full before the simulator hangs up.
TEST_F(SimulatorOnTcp, RequestBeforeAHalfCloseIsAnswered)
{
    startPlcOnTcp(SimOptions());
    const SendFrame attach = buildAttachFrame();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    where.sin_port = htons(overNetwork(LineOptions::Kind::RawTcp, tcpServer->address()).line.port);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&where), sizeof where), 0);
    ScriptedServer::writeAll(fd, attach.bytes.left(attach.sendLength));
    ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
    QByteArray reply;
    char chunk[256];
    ssize_t n = 0;
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, e2eWaitMs) <= 0 || (n = ::read(fd, chunk, sizeof chunk)) <= 0)
            break;
        reply.append(chunk, int(n));
    }
    const int readError = n < 0 ? errno : 0;
    ::close(fd);
    EXPECT_EQ(readError, 0) << std::strerror(readError);   // an end of stream, not a reset
    EXPECT_EQ(reply.size(), attach.replyLength);
}
