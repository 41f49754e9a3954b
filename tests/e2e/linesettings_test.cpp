// Line settings on pseudo-terminals as a user meets them: `snpx poll` with
// any parity against the simulated PLC, a pty left half-set by a killed
// host, the port's settings put back at exit, and the simulator opening a
// pty with a parity it cannot carry.
#include "toolrun.h"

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
