// The kinds of line errors the serial-port and pty backends report, on real
// pseudo-terminals: a line not open, a device that is not there or in use,
// a peer that hangs up and one that sends without pause.
#include "ptyline.h"
#include "serialportline.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Kind = LineError::Kind;

std::string kindName(Kind kind) { return lineErrorKindName(kind).toStdString(); }

// A pseudo-terminal whose slave a SerialPortLine opens; the test holds the master.
class PtyPeer {
public:
    PtyPeer()
    {
        struct termios raw = {};
        cfmakeraw(&raw);
        int slave = -1;
        if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
            return;
        path = QString::fromLocal8Bit(ttyname(slave));
        ::close(slave);
    }
    ~PtyPeer() { hangUp(); }
    void hangUp()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }

    int master = -1;
    QString path;
};

} // namespace

TEST(LineError, SerialPortKinds)
{
    PtyPeer peer;
    ASSERT_GE(peer.master, 0);
    SerialPortLine line(peer.path, LineSettings());
    EXPECT_EQ(line.fatalError().kind, Kind::NotOpen);
    LineError error;
    EXPECT_FALSE(line.transmit("x", 100, &error));
    EXPECT_EQ(error.kind, Kind::NotOpen) << kindName(error.kind);

    SerialPortLine absent(QStringLiteral("/nonexistent/ttyS99"), LineSettings());
    EXPECT_FALSE(absent.open(&error));
    EXPECT_EQ(error.kind, Kind::OpenFailed) << kindName(error.kind) << ": " << error.text.toStdString();

    ASSERT_TRUE(line.open(&error)) << error.text.toStdString();
    EXPECT_FALSE(line.fatalError().failed());
    SerialPortLine second(peer.path, LineSettings());
    EXPECT_FALSE(second.open(&error));
    EXPECT_EQ(error.kind, Kind::InUse) << kindName(error.kind) << ": " << error.text.toStdString();

    // The PLC's end goes away: the next read notices (the session's quiet wait
    // and the watchers read so), and the line has failed for good.
    peer.hangUp();
    line.receive(50);
    EXPECT_EQ(line.fatalError().kind, Kind::ClosedByPeer) << kindName(line.fatalError().kind);
    EXPECT_FALSE(line.transmit("x", 100, &error));
    EXPECT_EQ(error.kind, Kind::ClosedByPeer) << kindName(error.kind);

    line.close();
    EXPECT_EQ(line.fatalError().kind, Kind::NotOpen);
}

TEST(LineError, APortItsHolderIsClosingOpensOnceTheLockIsGone)
{
    // A program that stops gives up its lock a moment after the device: a poll started right
    // after it must not be told the port is in use.
    PtyPeer peer;
    ASSERT_GE(peer.master, 0);
    SerialPortLine holder(peer.path, LineSettings());
    LineError error;
    ASSERT_TRUE(holder.open(&error)) << error.text.toStdString();
    std::thread closing([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        holder.close();
    });
    SerialPortLine next(peer.path, LineSettings());
    const bool opened = next.open(&error);
    closing.join();
    EXPECT_TRUE(opened) << kindName(error.kind) << ": " << error.text.toStdString();
}

TEST(LineError, SerialPortThatBabblesFailsAsBabbling)
{
    PtyPeer peer;
    ASSERT_GE(peer.master, 0);
    SerialPortLine line(peer.path, LineSettings());
    LineError error;
    ASSERT_TRUE(line.open(&error)) << error.text.toStdString();
    std::atomic<bool> done{false};
    // Without blocking: once the line has given up reading, a full pty must not hold
    // the flood in a write that nothing would ever end.
    ::fcntl(peer.master, F_SETFL, ::fcntl(peer.master, F_GETFL) | O_NONBLOCK);
    std::thread flood([&] {
        const QByteArray chunk(512, 'U');
        while (!done) {
            if (::write(peer.master, chunk.constData(), size_t(chunk.size())) >= 0)
                continue;
            if (errno != EAGAIN)
                break;
            struct pollfd room = {peer.master, POLLOUT, 0};
            ::poll(&room, 1, 10);
        }
    });
    QElapsedTimer clock;
    clock.start();
    while (!line.fatalError().failed() && clock.elapsed() < 20000)
        line.discardInput();
    done = true;
    flood.join();
    EXPECT_EQ(line.fatalError().kind, Kind::Babbling) << kindName(line.fatalError().kind);
    EXPECT_TRUE(line.fatalError().text.contains(QLatin1String("sends without pause"))) << line.fatalError().text.toStdString();
    EXPECT_FALSE(line.transmit("x", 100, &error));
    EXPECT_EQ(error.kind, Kind::Babbling) << kindName(error.kind);
}

TEST(LineError, PtyLineKinds)
{
    PtyLine line;
    EXPECT_EQ(line.fatalError().kind, Kind::NotOpen);
    LineError error;
    EXPECT_FALSE(line.transmit("x", 100, &error));
    EXPECT_EQ(error.kind, Kind::NotOpen) << kindName(error.kind);
    ASSERT_TRUE(line.open(&error)) << error.text.toStdString();
    EXPECT_FALSE(line.fatalError().failed());
    // No program on the slave: the bytes are lost, as on an unplugged line, and that is no error.
    EXPECT_TRUE(line.transmit("x", 100, &error)) << error.text.toStdString();
    line.close();
    EXPECT_EQ(line.fatalError().kind, Kind::NotOpen);
}
