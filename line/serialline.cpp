/*
 * Opens a pseudo-terminal's master or a serial device and hands the descriptor to the caller, who
 * must close it. Each opener works in steps, and a step that fails and is reported closes what was
 * opened before it and returns -1. Both descriptors are non-blocking and closed on exec.
 */
#include "serialline.h"

#include "ttyformat.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads errno, so it must run before any other call that could change it; the failure paths below
// build their text before they close descriptors.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool makeNonBlocking(int fd)
{
    // The existing flags are read first because F_SETFL replaces the whole set.
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0
           && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

} // namespace

int openPtyMaster(QString *slavePath, QString *error)
{
    struct termios raw;
    std::memset(&raw, 0, sizeof raw);
    // openpty() gives these settings to the slave, so it neither echoes nor edits lines from the
    // start.
    cfmakeraw(&raw);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        setError(error, QStringLiteral("cannot open a pseudo-terminal: %1").arg(systemError()));
        return -1;
    }
    char name[128] = {};
    if (ptsname_r(master, name, sizeof name) != 0 || !makeNonBlocking(master)) {
        setError(error, QStringLiteral("cannot set up the pseudo-terminal: %1").arg(systemError()));
        close(slave);
        close(master);
        return -1;
    }
    struct termios masterMode;
    // Best effort: a failure here does not fail the open.
    if (tcgetattr(master, &masterMode) == 0) {
        cfmakeraw(&masterMode);
        tcsetattr(master, TCSANOW, &masterMode);
    }
    // The host opens the slave by name; holding it here would hide its hang-ups from us.
    close(slave);
    if (slavePath)
        *slavePath = QString::fromLocal8Bit(name);
    return master;
}

int openSerialLine(const QString &device, const LineSettings &line, QString *error)
{
    const speed_t speed = standardSpeed(line.baud);
    // B0 stands for a rate without a termios constant, which is refused before the device is
    // touched.
    if (speed == B0) {
        setError(error, QStringLiteral("unsupported baud rate %1").arg(line.baud));
        return -1;
    }
    if (line.dataBits < 5 || line.dataBits > 8 || (line.stopBits != 1 && line.stopBits != 2)
        || (line.parity != 'N' && line.parity != 'E' && line.parity != 'O')) {
        setError(error, QStringLiteral("unsupported line settings"));
        return -1;
    }
    // O_NOCTTY keeps the port from becoming our controlling terminal; O_NONBLOCK also keeps open()
    // from waiting for a carrier.
    const int fd = open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, QStringLiteral("cannot open %1: %2").arg(device, systemError()));
        return -1;
    }
    const TtyFormatResult format = applyLineSettings(fd, device, line, speed);
    if (!format.ok) {
        setError(error, format.error);
        close(fd);
        return -1;
    }
    if (!format.warning.isEmpty())
        printLineWarning(format.warning);
    // Comes after the settings, so bytes received under the old format are dropped too.
    tcflush(fd, TCIOFLUSH);
    return fd;
}
