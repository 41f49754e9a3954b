// The server on a pseudo-terminal, talked to from the slave side as a host would.
#include "simserver.h"
#include "simtesthelpers.h"

#include <QtCore/QElapsedTimer>
#include <QtSerialPort/QSerialPort>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray attachRequest = hex("1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 79");
const QByteArray readR0x10 = hex("1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD");
class SimServerOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.openPty(&slavePath, &error)) << error.toStdString();
        ASSERT_TRUE(slavePath.startsWith(QLatin1String("/dev/")));
    }
    void startServer()
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }
    QByteArray exchange(int fd, const QByteArray &request, int replyLength)
    {
        EXPECT_EQ(::write(fd, request.constData(), size_t(request.size())), request.size());
        return readBytes(fd, replyLength);
    }

    PlcSimulator sim;
    SimServer server{&sim};
    QString slavePath;
};

TEST_F(SimServerOnPty, AnswersOnTheSlaveAndSurvivesTheHostReopening)
{
    sim.memory().setWord(MemR, 0, 0x1234);
    startServer();
    for (int session = 0; session < 3; ++session) {
        const int fd = openSlave(slavePath);
        ASSERT_GE(fd, 0) << session;
        const QByteArray reply = exchange(fd, readR0x10, 35);
        EXPECT_TRUE(isReplyForm(reply, 35)) << session;
        EXPECT_EQ(reply.mid(9, 2), hex("34 12")) << session;
        EXPECT_EQ(exchange(fd, attachRequest, 24).size(), 24) << session;
        ::close(fd);
        // No host now: the master sees a hang-up until the next session opens the slave.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.stop();
    EXPECT_EQ(sim.stats().requests, 6u);
}

TEST_F(SimServerOnPty, WorksWithASerialPortOpenedAndClosedByTheHost)
{
    startServer();
    for (int session = 0; session < 2; ++session) {
        QSerialPort port(slavePath);
        port.setBaudRate(19200);
        port.setParity(QSerialPort::OddParity);
        ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
        port.write(attachRequest);
        ASSERT_TRUE(port.waitForBytesWritten(replyTimeoutMs));
        QByteArray reply;
        for (int wait = 0; wait < 100 && reply.size() < 24; ++wait) {
            port.waitForReadyRead(100);
            reply += port.readAll();
        }
        ASSERT_EQ(reply.size(), 24) << session;
        EXPECT_EQ(quint8(reply[23]), 0x69);
        port.close();
    }
}

TEST_F(SimServerOnPty, PacedAndDelayedRepliesArriveWhole)
{
    SimOptions options;
    options.faults.delay = 1;
    sim.setOptions(options);
    server.setPacingBaud(38400);
    server.setDelayMs(100);
    startServer();
    const int fd = openSlave(slavePath);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(isReplyForm(exchange(fd, readR0x10, 35), 35));
    ::close(fd);
}

// While the server sends a paced reply it reads nothing: the rest of a request that came
// meanwhile waits unread, which is no silence, and the request is answered whole.
TEST_F(SimServerOnPty, ARequestThatCameWhileAReplyWentOutIsAnswered)
{
    server.setPacingBaud(2400);
    startServer();
    const int fd = openSlave(slavePath);
    ASSERT_GE(fd, 0);
    const QByteArray longRead = xRequest(1, 0x08, 0, 120);
    const int longReply = 15 + 2 * 120;   // over a second on the line at 2400 baud
    // Before the first write the server has heard nothing for a while: its reading shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    const QByteArray first = longRead + readR0x10.left(12);
    ASSERT_EQ(::write(fd, first.constData(), size_t(first.size())), first.size());
    while (server.msSinceInput() > sinceWrite.elapsed() && sinceWrite.elapsed() < replyTimeoutMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The long reply is going out now: the rest of the next request comes meanwhile.
    const QByteArray rest = readR0x10.mid(12);
    ASSERT_EQ(::write(fd, rest.constData(), size_t(rest.size())), rest.size());
    const QByteArray replies = readBytes(fd, longReply + 35);
    ::close(fd);
    ASSERT_EQ(replies.size(), longReply + 35) << replies.toHex(' ').constData();
    EXPECT_TRUE(isReplyForm(replies.left(longReply), longReply));
    EXPECT_TRUE(isReplyForm(replies.mid(longReply), 35));
}

TEST_F(SimServerOnPty, RampsTickOnTheServerThread)
{
    server.setRamps({{MemR, 4}, {MemM, 0}}, 5);
    startServer();
    for (int wait = 0; wait < 1000 && sim.memory().word(MemR, 4) < 3; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(sim.memory().word(MemR, 4), 3);
    server.stop();
    // A bit toggles on the same ticks as the word counts.
    EXPECT_EQ(sim.memory().bit(MemM, 0), (sim.memory().word(MemR, 4) % 2) == 1);
}

TEST_F(SimServerOnPty, StopIsIdempotentAndTheLineIsOpenedOnce)
{
    server.stop();   // before start
    startServer();
    QString error;
    EXPECT_FALSE(server.start(&error));
    EXPECT_FALSE(error.isEmpty());
    QString otherPath;
    EXPECT_FALSE(server.openPty(&otherPath, &error));
    server.stop();
    server.stop();
}

TEST(SimServer, StartWithoutALineFails)
{
    PlcSimulator sim;
    SimServer server(&sim);
    QString error;
    EXPECT_FALSE(server.start(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SimServer, PortThatDoesNotOpenGivesAnError)
{
    PlcSimulator sim;
    SimServer server(&sim);
    QString error;
    EXPECT_FALSE(server.openPort(QStringLiteral("/nonexistent/ttyS99"), LineSettings(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("/nonexistent/ttyS99")));
    EXPECT_FALSE(server.openPort(QStringLiteral("/dev/null"), LineSettings(), &error));   // not a tty
    LineSettings odd;
    odd.baud = 12345;
    EXPECT_FALSE(server.openPort(QStringLiteral("/dev/null"), odd, &error));
}

} // namespace
