// A tty's format as the line sets and checks it: what the device did not
// keep, a pseudo-terminal told from other devices, and when a setting it drops
// is a warning rather than a refusal.
#include "ttyformat.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

TEST(TtyFormat, RefusedOptionsNameWhatTheDeviceDidNotKeep)
{
    // Each setting here is visible in the control flags or the speed, so a case below can take it
    // away: even parity is PARENB without PARODD, and two stop bits are CSTOPB.
    LineSettings even;
    even.parity = 'E';
    even.dataBits = 7;
    even.stopBits = 2;
    even.baud = 9600;
    struct termios asked;
    std::memset(&asked, 0, sizeof asked);
    setLineMode(&asked, even, B9600);
    // The baseline: a format read back unchanged refuses nothing, so every refusal below comes
    // from that case's own change.
    EXPECT_TRUE(refusedOptions(asked, even, B9600).isEmpty());

    struct Case { tcflag_t clear; tcflag_t set; speed_t speed; QStringList refused; };
    const Case cases[] = {
        {PARENB, 0, B9600, {QStringLiteral("--parity even")}},
        {PARENB, PARODD, B9600, {QStringLiteral("--parity even")}},          // half-set: no parity at all
        {0, PARODD, B9600, {QStringLiteral("--parity even")}},                // odd instead of even
        {CSIZE, CS8, B9600, {QStringLiteral("--data-bits 7")}},
        {CSTOPB, 0, B9600, {QStringLiteral("--stop-bits 2")}},
        {0, 0, B19200, {QStringLiteral("--baud 9600")}},
        {CSIZE | PARENB, CS8, B9600, {QStringLiteral("--data-bits 7"), QStringLiteral("--parity even")}},
    };
    for (const Case &c : cases) {
        struct termios got = asked;
        // Clearing comes before setting because CSIZE masks a field of several bits: the old size
        // must go before CS8 goes in. With nothing cleared and PARODD set, PARENB stays on and the
        // line reads as odd parity.
        got.c_cflag = (got.c_cflag & ~c.clear) | c.set;
        cfsetospeed(&got, c.speed);
        cfsetispeed(&got, c.speed);
        // The lists are compared in order, so the last case also fixes that data bits are named
        // before parity.
        EXPECT_EQ(refusedOptions(got, even, B9600), c.refused) << c.refused.join(QLatin1Char(' ')).toStdString();
    }
    // The speed is not checked when it was not set.
    struct termios slow = asked;
    // Only the output speed differs from the 9600 asked for; passing B0 as the speed keeps that
    // difference from being reported.
    cfsetospeed(&slow, B300);
    EXPECT_TRUE(refusedOptions(slow, even, B0).isEmpty());

    // A parity the device keeps as PARODD alone counts as none.
    LineSettings none;
    none.parity = 'N';
    struct termios halfSet;
    std::memset(&halfSet, 0, sizeof halfSet);
    setLineMode(&halfSet, none, B0);
    // PARODD only selects the kind of parity while PARENB is on, so with PARENB clear the line
    // still carries none, as asked.
    halfSet.c_cflag |= PARODD;
    EXPECT_TRUE(refusedOptions(halfSet, none, B0).isEmpty());
}

TEST(TtyFormat, TellsAPseudoTerminalFromOtherDevices)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(isPseudoTerminal(slave));
    // Only the slave end counts, though both descriptors belong to the same pair.
    EXPECT_FALSE(isPseudoTerminal(master));
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // A character device that is no terminal at all.
    EXPECT_FALSE(isPseudoTerminal(null));
    ::close(null);
    ::close(slave);
    ::close(master);
}

TEST(TtyFormat, APseudoTerminalWarnsOfChosenSettingsARealPortRefusesThem)
{
    const QString device = QStringLiteral("/dev/x");
    // The options a pseudo-terminal may drop silently. They are left out of its warning, so
    // dropping 7 data bits and odd parity warns of the data bits alone; a real port refuses them
    // all the same.
    const QStringList oddDropped{QStringLiteral("--parity odd")};
    struct Case { QStringList refused; bool pty; bool ok; const char *warning; const char *error; };
    const Case cases[] = {
        {{}, false, true, "", ""},
        {{}, true, true, "", ""},
        {{QStringLiteral("--parity odd")}, true, true, "", ""},   // the default: every pty drops it
        {{QStringLiteral("--parity even")}, true, true,
         "/dev/x is a pseudo-terminal and cannot carry --parity even; going on without", ""},
        {{QStringLiteral("--data-bits 7"), QStringLiteral("--parity odd")}, true, true,
         "/dev/x is a pseudo-terminal and cannot carry --data-bits 7; going on without", ""},
        {{QStringLiteral("--parity even")}, false, false, "", "--parity even: the port refuses it"},
        {{QStringLiteral("--parity odd")}, false, false, "", "--parity odd: the port refuses it"},
        {{QStringLiteral("--baud 300"), QStringLiteral("--stop-bits 2")}, false, false, "",
         "--baud 300, --stop-bits 2: the port refuses them"},
    };
    for (const Case &c : cases) {
        const TtyFormatResult r = judgeRefusal(c.refused, oddDropped, c.pty, device);
        // The suffix is needed because the same refused list appears for both kinds of device,
        // with opposite results.
        const std::string what = c.refused.join(QLatin1Char(' ')).toStdString() + (c.pty ? " (pty)" : " (port)");
        EXPECT_EQ(r.ok, c.ok) << what;
        EXPECT_EQ(r.warning.toStdString(), c.warning) << what;
        EXPECT_EQ(r.error.toStdString(), c.error) << what;
    }
}

} // namespace
