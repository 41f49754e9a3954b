#include "ttyformat.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Unix98 pty slaves: majors 136..143 (UNIX98_PTY_SLAVE_MAJOR and its count).
constexpr unsigned ptySlaveMajorFirst = 136;
constexpr unsigned ptySlaveMajorCount = 8;

constexpr tcflag_t sizeBits[4] = {CS5, CS6, CS7, CS8};

QString parityName(char parity)
{
    switch (parity) {
    case 'E': return QStringLiteral("even");
    case 'O': return QStringLiteral("odd");
    default: return QStringLiteral("none");
    }
}

tcflag_t parityBits(char parity)
{
    switch (parity) {
    case 'E': return PARENB;
    case 'O': return PARENB | PARODD;
    default: return 0;
    }
}

int dataBitsIndex(int dataBits)
{
    return std::min(std::max(dataBits, LineLimits::minDataBits), LineLimits::maxDataBits) - LineLimits::minDataBits;
}

QString joined(const QStringList &options) { return options.join(QStringLiteral(", ")); }

} // namespace

speed_t standardSpeed(int baud)
{
    struct Rate { int baud; speed_t speed; };
    static const Rate rates[] = {
        {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
        {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
        {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
        {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
        {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
        {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    for (const Rate &rate : rates)
        if (rate.baud == baud)
            return rate.speed;
    return B0;
}

void setLineMode(struct termios *mode, const LineSettings &line, speed_t speed)
{
    cfmakeraw(mode);
    mode->c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK);
    // Clearing both parity bits also heals a port left with PARODD alone.
    mode->c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    mode->c_cflag |= sizeBits[dataBitsIndex(line.dataBits)] | parityBits(line.parity) | CLOCAL | CREAD;
    if (line.stopBits == 2)
        mode->c_cflag |= CSTOPB;
    mode->c_cc[VMIN] = 0;
    mode->c_cc[VTIME] = 0;
    if (speed != B0) {
        cfsetispeed(mode, speed);
        cfsetospeed(mode, speed);
    }
}

QStringList refusedOptions(const struct termios &got, const LineSettings &line, speed_t speed)
{
    QStringList refused;
    if (speed != B0 && (cfgetospeed(&got) != speed || cfgetispeed(&got) != speed))
        refused << QStringLiteral("--baud %1").arg(line.baud);
    if ((got.c_cflag & CSIZE) != sizeBits[dataBitsIndex(line.dataBits)])
        refused << QStringLiteral("--data-bits %1").arg(line.dataBits);
    // PARODD means nothing without PARENB: only a kept parity counts.
    const tcflag_t parity = got.c_cflag & PARENB ? got.c_cflag & (PARENB | PARODD) : 0;
    if (parity != parityBits(line.parity))
        refused << QStringLiteral("--parity %1").arg(parityName(line.parity));
    if (bool(got.c_cflag & CSTOPB) != (line.stopBits == 2))
        refused << QStringLiteral("--stop-bits %1").arg(line.stopBits);
    return refused;
}

bool isPseudoTerminal(int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    const unsigned deviceMajor = major(status.st_rdev);
    return deviceMajor >= ptySlaveMajorFirst && deviceMajor < ptySlaveMajorFirst + ptySlaveMajorCount;
}

TtyFormatResult applyLineSettings(int fd, const QString &device, const LineSettings &line, speed_t speed)
{
    TtyFormatResult result;
    struct termios mode;
    if (tcgetattr(fd, &mode) != 0) {
        result.error = QStringLiteral("%1 is not a serial port: %2").arg(device, QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    setLineMode(&mode, line, speed);
    // The C library reports EINVAL when the kernel kept only part of the
    // update; what the device holds afterwards is the answer, so read it back.
    const bool applied = tcsetattr(fd, TCSANOW, &mode) == 0;
    const int setErrno = errno;
    struct termios got;
    if (tcgetattr(fd, &got) != 0) {
        result.error = QStringLiteral("cannot set up %1: %2").arg(device, QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    const QStringList refused = refusedOptions(got, line, speed);
    const bool pseudoTerminal = isPseudoTerminal(fd);
    // Any other failure is the device's, not a setting's.
    if (!refused.isEmpty() && !applied && setErrno != EINVAL && !pseudoTerminal) {
        result.error = QStringLiteral("cannot set up %1: %2").arg(device, QString::fromLocal8Bit(std::strerror(setErrno)));
        return result;
    }
    return judgeRefusal(refused, refusedOptions(got, LineSettings(), B0), pseudoTerminal, device);
}

TtyFormatResult judgeRefusal(const QStringList &refused, const QStringList &refusedDefaults, bool pseudoTerminal,
                             const QString &device)
{
    TtyFormatResult result;
    if (pseudoTerminal) {
        // Every pty drops the default odd parity; only a setting changed
        // from the defaults is worth a line.
        QStringList chosen;
        for (const QString &option : refused)
            if (!refusedDefaults.contains(option))
                chosen << option;
        if (!chosen.isEmpty())
            result.warning = QStringLiteral("%1 is a pseudo-terminal and cannot carry %2; going on without")
                                 .arg(device, joined(chosen));
    } else if (!refused.isEmpty()) {
        result.error = QStringLiteral("%1: the port refuses %2")
                           .arg(joined(refused), refused.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
        return result;
    }
    result.ok = true;
    return result;
}

void printLineWarning(const QString &text)
{
    const QString program = QCoreApplication::applicationName();
    std::fprintf(stderr, "%s: warning: %s\n", (program.isEmpty() ? QStringLiteral("snpx") : program).toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
}
