// Line settings on pseudo-terminals as a user meets them: `snpx poll` with
// any parity against the simulated PLC, a pty left half-set by a killed
// host, the port's settings put back at exit, and the simulator opening a
// pty with a parity it cannot carry.
#include "linkfixture.h"
#include "toolrun.h"
#include "ttyformat.h"

#include "plcsimulator.h"
#include "simserver.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int waitMs = e2eWaitMs;

int countLines(const QByteArray &text, const char *containing)
{
    int n = 0;
    for (const QByteArray &line : text.split('\n'))
        n += line.contains(containing) ? 1 : 0;
    return n;
}

// The simulated PLC on a pty with a preset word, and a watching fd on the
// slave end through which the test reads and sets the slave's termios.
struct WatchedPtyPlc {
    PlcSimulator plc;
    SimServer server{&plc};
    QString slave;
    int watch = -1;
    WatchedPtyPlc()
    {
        QString error;
        EXPECT_TRUE(server.openPty(&slave, &error)) << error.toStdString();
        plc.memory().setWord(11, 0, 0x1234);
        EXPECT_TRUE(server.start(&error)) << error.toStdString();
        watch = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(watch, 0);
    }
    ~WatchedPtyPlc()
    {
        if (watch >= 0)
            ::close(watch);
    }
    struct termios mode() const
    {
        struct termios t;
        std::memset(&t, 0, sizeof t);
        EXPECT_EQ(tcgetattr(watch, &t), 0);
        return t;
    }
    // Straight to the kernel: the C library's tcsetattr refuses to report
    // success for a state the kernel only partly keeps.
    void setMode(const struct termios &t) const { EXPECT_EQ(ioctl(watch, TCSETS, &t), 0); }
    ToolRun poll(const QStringList &extra) const
    {
        return runTool(QStringList{QStringLiteral("poll"), QStringLiteral("--port"), slave, QStringLiteral("--unpaced"), QStringLiteral("--read"),
                                   QStringLiteral("%R1:2"), QStringLiteral("--cycles"), QStringLiteral("2"),
                                   QStringLiteral("--json")}
                       + extra);
    }
};

void expectPolled(const ToolRun &run, const std::string &what)
{
    EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("\"values\":[4660,")) << what << "\n" << run.out.toStdString();
}

} // namespace

TEST(PtyLineSettings, PollsWithEveryFormatAndWarnsOnceForWhatThePtyDrops)
{
    struct Case { QStringList options; const char *warning; };
    const Case cases[] = {
        {{}, nullptr},   // the default odd parity: every pty drops it, not worth a line
        {{QStringLiteral("--parity"), QStringLiteral("odd")}, nullptr},
        {{QStringLiteral("--parity"), QStringLiteral("none"), QStringLiteral("--stop-bits"), QStringLiteral("2")}, nullptr},
        {{QStringLiteral("--parity"), QStringLiteral("e")}, "--parity even"},
        {{QStringLiteral("--parity"), QStringLiteral("even"), QStringLiteral("--data-bits"), QStringLiteral("7"),
          QStringLiteral("--baud"), QStringLiteral("9600")}, "--data-bits 7, --parity even"},
        {{QStringLiteral("--data-bits"), QStringLiteral("5")}, "--data-bits 5"},
    };
    for (const Case &c : cases) {
        WatchedPtyPlc plc;
        const std::string what = c.options.join(QLatin1Char(' ')).toStdString();
        const ToolRun run = plc.poll(c.options);
        expectPolled(run, what);
        EXPECT_EQ(countLines(run.err, "warning"), c.warning ? 1 : 0) << what << "\n" << run.err.toStdString();
        if (c.warning) {
            EXPECT_EQ(countLines(run.err, c.warning), 1) << what << "\n" << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(plc.slave.toLocal8Bit() + " is a pseudo-terminal")) << what;
        }
    }
}

TEST(PtyLineSettings, APtyLeftHalfSetByAKilledHostOpensAgain)
{
    WatchedPtyPlc plc;
    QProcess killed;
    killed.start(QStringLiteral(SNPX_TOOL_PATH),
                 {QStringLiteral("poll"), QStringLiteral("--port"), plc.slave, QStringLiteral("--unpaced"), QStringLiteral("--json")});
    ASSERT_TRUE(killed.waitForStarted(waitMs));
    while (!killed.readAllStandardOutput().contains("\"cycle\"") && killed.state() == QProcess::Running)
        killed.waitForReadyRead(waitMs);
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(waitMs));
    // Whatever the killed host left (odd parity asked: the kernel keeps
    // PARODD and drops PARENB), the next run opens the line.
    expectPolled(plc.poll({}), "after the kill");

    for (const char *parity : {"odd", "even", "none"}) {
        struct termios halfSet = plc.mode();
        halfSet.c_cflag = (halfSet.c_cflag & ~tcflag_t(PARENB)) | PARODD;
        plc.setMode(halfSet);
        expectPolled(plc.poll({QStringLiteral("--parity"), QLatin1String(parity)}), parity);
    }
}

TEST(PtyLineSettings, ThePortsSettingsAreRestoredAtExit)
{
    WatchedPtyPlc plc;
    // A cooked terminal at 38400 baud, far from the raw line the tool sets.
    struct termios before = plc.mode();
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_iflag |= ICRNL | IXON;
    before.c_oflag |= OPOST | ONLCR;
    before.c_cflag = (before.c_cflag & ~tcflag_t(CSTOPB)) | HUPCL;
    cfsetispeed(&before, B38400);
    cfsetospeed(&before, B38400);
    before.c_cc[VMIN] = 1;
    before.c_cc[VTIME] = 3;
    plc.setMode(before);
    before = plc.mode();

    expectPolled(plc.poll({QStringLiteral("--baud"), QStringLiteral("115200"), QStringLiteral("--stop-bits"),
                           QStringLiteral("2"), QStringLiteral("--parity"), QStringLiteral("even")}),
                 "restore");
    const struct termios after = plc.mode();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

TEST(PtyLineSettings, TheSimulatorServesAPtyWhoseParityItCannotCarry)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    char name[128] = {};
    ASSERT_EQ(ptsname_r(master, name, sizeof name), 0);
    for (const char parity : {'E', 'O', 'N'}) {
        LineSettings line;
        line.parity = parity;
        line.dataBits = 7;
        PlcSimulator plc;
        SimServer server(&plc);
        QString error;
        EXPECT_TRUE(server.openPort(QString::fromLocal8Bit(name), line, &error)) << parity << ": " << error.toStdString();
    }
    ::close(slave);
    ::close(master);
}

TEST(TtyFormat, RefusedOptionsNameWhatTheDeviceDidNotKeep)
{
    LineSettings even;
    even.parity = 'E';
    even.dataBits = 7;
    even.stopBits = 2;
    even.baud = 9600;
    struct termios asked;
    std::memset(&asked, 0, sizeof asked);
    setLineMode(&asked, even, B9600);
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
        got.c_cflag = (got.c_cflag & ~c.clear) | c.set;
        cfsetospeed(&got, c.speed);
        cfsetispeed(&got, c.speed);
        EXPECT_EQ(refusedOptions(got, even, B9600), c.refused) << c.refused.join(QLatin1Char(' ')).toStdString();
    }
    // The speed is not checked when it was not set.
    struct termios slow = asked;
    cfsetospeed(&slow, B300);
    EXPECT_TRUE(refusedOptions(slow, even, B0).isEmpty());

    // A parity the device keeps as PARODD alone counts as none.
    LineSettings none;
    none.parity = 'N';
    struct termios halfSet;
    std::memset(&halfSet, 0, sizeof halfSet);
    setLineMode(&halfSet, none, B0);
    halfSet.c_cflag |= PARODD;
    EXPECT_TRUE(refusedOptions(halfSet, none, B0).isEmpty());
}

TEST(TtyFormat, TellsAPseudoTerminalFromOtherDevices)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(isPseudoTerminal(slave));
    EXPECT_FALSE(isPseudoTerminal(master));
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    EXPECT_FALSE(isPseudoTerminal(null));
    ::close(null);
    ::close(slave);
    ::close(master);
}

TEST(TtyFormat, APseudoTerminalWarnsOfChosenSettingsARealPortRefusesThem)
{
    const QString device = QStringLiteral("/dev/x");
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
        const std::string what = c.refused.join(QLatin1Char(' ')).toStdString() + (c.pty ? " (pty)" : " (port)");
        EXPECT_EQ(r.ok, c.ok) << what;
        EXPECT_EQ(r.warning.toStdString(), c.warning) << what;
        EXPECT_EQ(r.error.toStdString(), c.error) << what;
    }
}
