#include "ttysettingskeeper.h"

#include "stopsignals.h"

#include <QtCore/QFile>

#include <fcntl.h>
#include <unistd.h>

TtySettingsKeeper::~TtySettingsKeeper()
{
    for (const Kept &port : ports) {
        StopSignalGuard::forget(port.fd);
        tcsetattr(port.fd, TCSANOW, &port.mode);
        ::close(port.fd);
    }
}

void TtySettingsKeeper::keep(const QString &device)
{
    if (device.isEmpty())
        return;
    // Never blocks for the carrier, never becomes our terminal.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    Kept port{fd, {}};
    if (tcgetattr(fd, &port.mode) != 0) {
        ::close(fd);
        return;
    }
    StopSignalGuard::restoreAtAbruptExit(fd, port.mode);
    ports.append(port);
}

void TtySettingsKeeper::keep(const LineOptions &line)
{
    if (line.kind == LineOptions::Kind::SerialPort)
        keep(line.device);
}
