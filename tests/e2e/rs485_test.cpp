// A two-wire RS-485 line: the request that turns the port's RS-485 mode on,
// the port's own settings put back at close, the refusal of a port without
// the mode (a pty), and the RTS the tool toggles around each request.
#include "rs485mode.h"
#include "serialportline.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace {

// Stands in for the kernel: keeps the port's RS-485 settings, and records
// every call with the bytes the peer had been handed by then.
class FakePortControl : public PortControl {
public:
    // One recorded call. Get and Set fill settings, Rts fills on, and peerBytes is written by
    // note() whatever the caller put there.
    struct Call {
        enum Kind { Get, Set, Rts } kind;
        serial_rs485 settings;
        bool on;
        int peerBytes;   // bytes waiting at the pty master when the call came
    };

    // The call is recorded and the settings are filled in even when getError makes it fail.
    int getRs485(int, serial_rs485 *settings) override
    {
        note({Call::Get, port, false, 0});
        *settings = port;
        return getError;
    }
    // Records the settings as they were asked for, before any change. With maxDelayAfter at 1 and
    // a request for 8 ms, the recorded call holds 8, while port and the caller's struct both end
    // at 1. A refusal returns before port is touched, so a test can tell from port whether
    // anything took effect.
    int setRs485(int, serial_rs485 *settings) override
    {
        note({Call::Set, *settings, false, 0});
        if (setError != 0)
            return setError;
        port = *settings;
        // A driver keeps what it can: this one caps the delay after sending.
        if (maxDelayAfter >= 0 && port.delay_rts_after_send > quint32(maxDelayAfter))
            port.delay_rts_after_send = quint32(maxDelayAfter);
        *settings = port;
        return 0;
    }
    // A failing call is recorded too, so after a refused raise the last entry is that attempt.
    int setRts(int, bool on) override
    {
        note({Call::Rts, {}, on, 0});
        return rtsError;
    }

    serial_rs485 port{};
    int getError = 0;
    int setError = 0;
    int rtsError = 0;
    // A negative value means no cap.
    int maxDelayAfter = -1;
    int peer = -1;   // the pty master, to see what had been sent
    std::vector<Call> calls;

private:
    // FIONREAD counts the waiting bytes without reading them. The master is never drained, so
    // counts add up over a test: after one request of 24 bytes, later calls still see 24. Without
    // a peer the count stays 0.
    void note(Call call)
    {
        int waiting = 0;
        if (peer >= 0)
            ::ioctl(peer, FIONREAD, &waiting);
        call.peerBytes = waiting;
        calls.push_back(call);
    }
};

class Rs485Port : public ::testing::Test {
protected:
    // The line under test opens the slave by path, while the fake watches the master. A failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        master = openRawPty(&path);
        ASSERT_GE(master, 0);
        fake->peer = master;
    }
    void TearDown() override
    {
        if (master >= 0)
            ::close(master);
    }
    // With fakeKernel false the line gets an empty PortControl pointer, and the fake records
    // nothing.
    std::unique_ptr<SerialPortLine> lineWith(const Rs485Settings &settings, bool fakeKernel = true)
    {
        return std::make_unique<SerialPortLine>(path, LineSettings(), settings,
                                                fakeKernel ? fake : std::shared_ptr<PortControl>());
    }

    int master = -1;
    QString path;
    // Shared with the line, so the calls and the port can still be inspected after the line is
    // destroyed.
    std::shared_ptr<FakePortControl> fake = std::make_shared<FakePortControl>();
};

// Delays are passed on unclamped, so a test can ask for values out of range, such as 500 or -4.
Rs485Settings kernelMode(int before, int after, bool rxDuringTx = false)
{
    Rs485Settings s;
    s.kernelMode = true;
    s.delayBeforeMs = before;
    s.delayAfterMs = after;
    s.rxDuringTx = rxDuringTx;
    return s;
}

} // namespace

TEST(Rs485Request, RtsWhileSendingWithTheDelaysAskedFor)
{
    struct Case {
        const char *name;
        Rs485Settings settings;
        quint32 previousFlags;
        quint32 flags;
        quint32 before;
        quint32 after;
    };
    const quint32 on = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    // Each row gives the flags found on the port and the flags and delays expected in the request.
    // Of the old flags only the bus termination survives; the others are dropped unless the
    // settings ask for them. In the last row 500 ms becomes 100 and -4 becomes 0.
    const Case cases[] = {
        {"plain", kernelMode(0, 0), 0, on, 0, 0},
        {"delays", kernelMode(3, 7), 0, on, 3, 7},
        {"receiver on for an echo", kernelMode(0, 2, true), 0, on | SER_RS485_RX_DURING_TX, 0, 2},
        {"RTS after sending turned off", kernelMode(1, 1), SER_RS485_ENABLED | SER_RS485_RTS_AFTER_SEND, on, 1, 1},
        {"the port's termination kept", kernelMode(0, 0), SER_RS485_TERMINATE_BUS, on | SER_RS485_TERMINATE_BUS, 0, 0},
        {"addressing dropped", kernelMode(0, 0), SER_RS485_ADDRB | SER_RS485_ADDR_RECV, on, 0, 0},
        {"receiver during send not kept from before", kernelMode(0, 0), SER_RS485_RX_DURING_TX, on, 0, 0},
        {"delays capped", kernelMode(500, -4), 0, on, 100, 0},
    };
    for (const Case &c : cases) {
        serial_rs485 previous{};
        previous.flags = c.previousFlags;
        // A leftover delay that no row expects: a request that inherited it from the port would
        // show 55.
        previous.delay_rts_before_send = 55;
        const serial_rs485 request = rs485Request(c.settings, previous);
        EXPECT_EQ(request.flags, c.flags) << c.name;
        EXPECT_EQ(request.delay_rts_before_send, c.before) << c.name;
        EXPECT_EQ(request.delay_rts_after_send, c.after) << c.name;
    }
}

// Only the differences may be reported: the delay after sending goes from 9 to 4 and the receiver
// flag is cleared, while the delay before sending stays at 5 and must not be mentioned.
TEST(Rs485Request, ChangesTheKernelMadeAreNamed)
{
    const serial_rs485 asked = rs485Request(kernelMode(5, 9, true), serial_rs485{});
    EXPECT_TRUE(rs485Changes(asked, asked).isEmpty());
    serial_rs485 kept = asked;
    kept.delay_rts_after_send = 4;
    kept.flags &= ~quint32(SER_RS485_RX_DURING_TX);
    const QString changes = rs485Changes(asked, kept);
    EXPECT_TRUE(changes.contains(QStringLiteral("--rs485-delay-after 4 ms, not 9"))) << changes.toStdString();
    EXPECT_TRUE(changes.contains(QStringLiteral("receiver is off while sending"))) << changes.toStdString();
    EXPECT_FALSE(changes.contains(QStringLiteral("delay-before"))) << changes.toStdString();
}

TEST_F(Rs485Port, ModeSetAtOpenAndThePortsOwnBackAtClose)
{
    // The port starts with values the mode has to replace (RTS after sending, a delay of 42) and
    // one it has to keep (termination), so both the change at open and the restoring at close are
    // visible.
    fake->port.flags = SER_RS485_TERMINATE_BUS | SER_RS485_RTS_AFTER_SEND;
    fake->port.delay_rts_before_send = 42;
    const serial_rs485 own = fake->port;
    auto line = lineWith(kernelMode(2, 3));
    LineError error;
    ASSERT_TRUE(line->open(&error)) << error.text.toStdString();
    // An assertion that ends the test, since the entries are indexed next. The Get has to come
    // first: it is the source of what close() puts back.
    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[0].kind, FakePortControl::Call::Get);
    ASSERT_EQ(fake->calls[1].kind, FakePortControl::Call::Set);
    const serial_rs485 &set = fake->calls[1].settings;
    EXPECT_EQ(set.flags, quint32(SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND | SER_RS485_TERMINATE_BUS));
    EXPECT_EQ(set.delay_rts_before_send, 2u);
    EXPECT_EQ(set.delay_rts_after_send, 3u);
    // The mode switches the transmitter: the tool touches no RTS of its own.
    ASSERT_TRUE(line->transmit("abc", 1000, &error)) << error.text.toStdString();
    EXPECT_EQ(fake->calls.size(), 2u);

    line->close();
    ASSERT_EQ(fake->calls.size(), 3u);
    EXPECT_EQ(fake->calls[2].kind, FakePortControl::Call::Set);
    EXPECT_EQ(fake->port.flags, own.flags);
    EXPECT_EQ(fake->port.delay_rts_before_send, own.delay_rts_before_send);
    // The destructor runs on a line already closed and must not restore a second time.
    line.reset();
    EXPECT_EQ(fake->calls.size(), 3u) << "restored once";
}

TEST_F(Rs485Port, APortWithoutTheModeDoesNotOpen)
{
    // The first row fails the read of the settings, the other two the write. ENOTTY and EINVAL
    // lead to the same message, while EPERM gets its own, as the mode may exist but be denied.
    struct Case { const char *name; int getError; int setError; const char *says; };
    const Case cases[] = {
        {"no such call", ENOTTY, 0, "has no RS-485 mode"},
        {"refused settings", 0, EINVAL, "has no RS-485 mode"},
        {"not allowed", 0, EPERM, "cannot set its RS-485 mode"},
    };
    for (const Case &c : cases) {
        // All rows share one fake, so its record and both error values are set anew for each.
        fake->calls.clear();
        fake->getError = c.getError;
        fake->setError = c.setError;
        auto line = lineWith(kernelMode(0, 0));
        LineError error;
        EXPECT_FALSE(line->open(&error)) << c.name;
        EXPECT_EQ(error.kind, LineError::Kind::SettingsRefused) << c.name;
        EXPECT_TRUE(error.text.contains(path)) << c.name << ": " << error.text.toStdString();
        EXPECT_TRUE(error.text.contains(QLatin1String(c.says))) << c.name << ": " << error.text.toStdString();
        // Destroyed before the check, so that a restore from the destructor would count as well.
        // In the first row a Set would have succeeded and left its flags in port; zero shows that
        // none was made.
        line.reset();
        EXPECT_EQ(fake->port.flags, 0u) << c.name << ": nothing was changed on the port";
    }
}

// The fake caps the delay at 1 ms where 8 were asked for. A difference like this must not fail the
// open, unlike a refused call.
TEST_F(Rs485Port, WhatThePortKeptDifferentlyStillOpens)
{
    fake->maxDelayAfter = 1;
    auto line = lineWith(kernelMode(0, 8));
    LineError error;
    EXPECT_TRUE(line->open(&error)) << error.text.toStdString();
    EXPECT_EQ(fake->port.delay_rts_after_send, 1u);
}

TEST_F(Rs485Port, ARealPseudoTerminalHasNoRs485ModeNorRts)
{
    // No fake here: the refusals come from the pseudo-terminal itself, first for the kernel mode,
    // then for the RTS toggle.
    auto line = lineWith(kernelMode(0, 0), false);
    LineError error;
    EXPECT_FALSE(line->open(&error));
    EXPECT_TRUE(error.text.contains(path) && error.text.contains(QStringLiteral("has no RS-485 mode"))) << error.text.toStdString();

    Rs485Settings toggle;
    toggle.rtsToggle = true;
    line = lineWith(toggle, false);
    EXPECT_FALSE(line->open(&error));
    EXPECT_TRUE(error.text.contains(path) && error.text.contains(QStringLiteral("cannot switch RTS"))) << error.text.toStdString();
}

// Three RTS calls are expected: down at open, up before the request, down after it. The byte count
// at the master when each call came proves the order, 0 at the raise and 24 at the drop.
TEST_F(Rs485Port, TheToggleRaisesRtsBeforeTheBytesAndDropsItAfter)
{
    Rs485Settings toggle;
    toggle.rtsToggle = true;
    toggle.delayBeforeMs = 1;
    toggle.delayAfterMs = 1;
    auto line = lineWith(toggle);
    LineError error;
    ASSERT_TRUE(line->open(&error)) << error.text.toStdString();
    const QByteArray request(24, 'x');
    ASSERT_TRUE(line->transmit(request, 1000, &error)) << error.text.toStdString();
    ASSERT_EQ(fake->calls.size(), 3u);
    EXPECT_FALSE(fake->calls[0].on) << "receiving from the start";
    EXPECT_TRUE(fake->calls[1].on);
    EXPECT_EQ(fake->calls[1].peerBytes, 0) << "RTS up before the first byte";
    EXPECT_FALSE(fake->calls[2].on);
    EXPECT_EQ(fake->calls[2].peerBytes, request.size()) << "RTS down after the last byte";
    // RTS refused once the port is open: the request does not go out, and the failure is the device's.
    fake->rtsError = EIO;
    EXPECT_FALSE(line->transmit(request, 1000, &error));
    EXPECT_EQ(error.kind, LineError::Kind::IoError);
    EXPECT_TRUE(error.text.contains(QStringLiteral("cannot raise RTS"))) << error.text.toStdString();
    // Still 24 and not 48: the second request stopped at the refused raise.
    EXPECT_EQ(fake->calls.back().peerBytes, request.size()) << "nothing more sent";
    // Cleared so that the close can be seen to leave RTS down.
    fake->rtsError = 0;
    line->close();
    EXPECT_FALSE(fake->calls.back().on);

    // The same EIO at open is reported as refused settings, not as an I/O error: the kind depends
    // on when RTS fails.
    fake->calls.clear();
    fake->rtsError = EIO;
    line = lineWith(toggle);
    EXPECT_FALSE(line->open(&error));
    EXPECT_EQ(error.kind, LineError::Kind::SettingsRefused);
    EXPECT_TRUE(error.text.contains(QStringLiteral("cannot switch RTS"))) << error.text.toStdString();
}

// The whole tool against a pseudo-terminal: exit status 2, the port named on stderr, and no byte
// at the master. Both options use the same line, and a byte sent under the first would still be
// waiting under the second.
TEST(Rs485Tool, APortWithoutTheModeIsRefusedAndNothingIsSent)
{
    DeadLine line;
    for (const char *option : {"--rs485", "--rts-toggle"}) {
        const ToolRun run = runTool({QStringLiteral("poll"), QStringLiteral("--port"), line.slave,
                                     QLatin1String(option), QStringLiteral("--once")});
        ASSERT_TRUE(run.finished) << option;
        EXPECT_EQ(run.exitCode, 2) << option << run.err.constData();
        EXPECT_TRUE(run.err.contains(line.slave.toLocal8Bit())) << option << run.err.constData();
        int waiting = -1;
        ASSERT_EQ(::ioctl(line.master, FIONREAD, &waiting), 0);
        EXPECT_EQ(waiting, 0) << option << ": nothing polled";
    }
}
