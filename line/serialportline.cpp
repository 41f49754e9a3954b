#include "serialportline.h"

#include "inputdrain.h"
#include "linewaits.h"
#include "replycollector.h"
#include "replyend.h"
#include "rs485mode.h"

#include "ttyformat.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtSerialPort/QSerialPort>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Slack for the driver and the kernel on top of the bytes' own time.
constexpr int writeMarginMs = 100;
// How long a port found in use is tried again: a closing program's lock outlives its descriptor.
constexpr int inUseRetries = 5;
constexpr int inUseRetryMs = 50;
// What one of QSerialPort's reads asks the device for: a read that brought
// less emptied the device's input.
constexpr qint64 portReadChunk = 32768;

} // namespace

SerialPortLine::SerialPortLine(const QString &name, const LineSettings &line, const Rs485Settings &rs485Settings,
                               std::shared_ptr<PortControl> control)
    : device(name), settings(line), rs485(rs485Settings), portControl(control ? std::move(control) : kernelPortControl())
{
}

SerialPortLine::~SerialPortLine() { close(); }

namespace {

LineError openFailure(const QString &device, const QSerialPort &port)
{
    // QSerialPort says "permission error" both when another program holds the port (its lock,
    // or exclusive use) and when we may not open it at all: only the second is about rights.
    const bool mayOpen = ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0;
    if (port.error() == QSerialPort::PermissionError && mayOpen)
        return {LineError::Kind::InUse, QStringLiteral("serial port '%1' is in use by another program").arg(device)};
    return {LineError::Kind::OpenFailed, QStringLiteral("cannot open serial port '%1': %2").arg(device, port.errorString())};
}

} // namespace

bool SerialPortLine::open(LineError *error)
{
    close();
    hungUp = false;
    babble.clear();
    deviceFailure.clear();
    drainedAt.invalidate();
    port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    // A program that is closing the port gives up its lock file a moment after the device:
    // a port found in use is tried again for a short while before it is said to be.
    for (int attempt = 0; !port->open(QIODevice::ReadWrite); ++attempt) {
        *error = openFailure(device, *port);
        if (error->kind != LineError::Kind::InUse || attempt == inUseRetries || interrupted()) {
            port.reset();
            return false;
        }
        QThread::msleep(inUseRetryMs);
    }
    // QSerialPort saved the port's settings at open and puts them back at close.
    if (!configure(error) || !enableRs485(error)) {
        close();
        return false;
    }
    port->clear(QSerialPort::AllDirections);
    return true;
}

bool SerialPortLine::enableRs485(LineError *error)
{
    if (!rs485.any())
        return true;
    auto mode = std::make_unique<Rs485Mode>(portControl);
    QString warning;
    if (!mode->enable(port->handle(), device, rs485, error, &warning))
        return false;
    if (!warning.isEmpty())
        printLineWarning(warning);
    rs485Mode = std::move(mode);
    return true;
}

bool SerialPortLine::configure(LineError *error)
{
    // All settings in one update: QSerialPort's one-setting-per-call would
    // fail on a pseudo-terminal, which keeps only part of each.
    const speed_t speed = standardSpeed(settings.baud);
    const TtyFormatResult format = applyLineSettings(port->handle(), device, settings, speed);
    if (!format.ok) {
        *error = {LineError::Kind::SettingsRefused, format.error};
        return false;
    }
    if (!format.warning.isEmpty())
        printLineWarning(format.warning);
    // A rate without a termios constant goes through QSerialPort's own path.
    if (speed == B0 && !port->setBaudRate(settings.baud)) {
        *error = {LineError::Kind::SettingsRefused,
                  QStringLiteral("--baud %1: the port refuses it (%2)").arg(settings.baud).arg(port->errorString())};
        return false;
    }
    return true;
}

void SerialPortLine::close()
{
    // The port's own RS-485 settings go back before QSerialPort puts back the rest.
    rs485Mode.reset();
    if (port) {
        if (port->isOpen())
            port->close();
        port.reset();
    }
}

LineError SerialPortLine::fatalError() const
{
    using Kind = LineError::Kind;
    if (!babble.isEmpty())
        return {Kind::Babbling, babble};
    if (!port)
        return {Kind::NotOpen, QStringLiteral("serial port is not open")};
    if (!deviceFailure.isEmpty())
        return {Kind::IoError, QStringLiteral("serial port '%1' failed: %2").arg(device, deviceFailure)};
    if (port->error() == QSerialPort::ResourceError)
        return {Kind::IoError, QStringLiteral("serial port '%1' failed: %2").arg(device, port->errorString())};
    if (hungUp)
        return {Kind::ClosedByPeer, QStringLiteral("serial port '%1' hung up: the other end closed it").arg(device)};
    return LineError();
}

bool SerialPortLine::noteHangUp()
{
    // A pseudo-terminal whose master has closed reads as empty, and ready, for ever: poll()
    // tells the hang-up, which QSerialPort does not report.
    pollfd watched{port->handle(), POLLIN, 0};
    if (::poll(&watched, 1, 0) == 1 && (watched.revents & POLLHUP) != 0)
        hungUp = true;
    return hungUp;
}

int SerialPortLine::endOfReplyGapMs() const { return ::endOfReplyGapMs(settings); }

void SerialPortLine::noteDrained() { drainedAt.start(); }

bool SerialPortLine::drainedJustNow() const
{
    // Within a character time of finding the input empty, no byte that was
    // not there then can have come whole since: a look now would race a
    // byte still on the wire just as one then did, and costs a system call.
    const qint64 charNs = qint64(settings.bitsPerChar()) * 1000000000 / std::max(settings.baud, 1);
    return drainedAt.isValid() && drainedAt.nsecsElapsed() < charNs;
}

bool SerialPortLine::waitReadable(int ms)
{
    return waitInSlices(*this, ms, [this](int sliceMs) {
        if (port->waitForReadyRead(sliceMs)) {
            const qint64 got = port->bytesAvailable();
            if (got > 0 && got < portReadChunk)
                noteDrained();
            return got == 0 && noteHangUp() ? SliceWait::Failed : SliceWait::Ready;
        }
        return port->error() == QSerialPort::TimeoutError ? SliceWait::Quiet : SliceWait::Failed;
    });
}

void SerialPortLine::readAvailable(QByteArray *into, int room)
{
    // Just what has come, straight into the reply: readAll() would allocate
    // and copy a 16 KB chunk on every call.
    const qint64 available = port->bytesAvailable();
    const int keep = static_cast<int>(std::min<qint64>(available, std::max(room, 0)));
    if (keep > 0) {
        const int had = into->size();
        into->resize(had + keep);
        const qint64 got = port->read(into->data() + had, keep);
        into->resize(had + static_cast<int>(std::max<qint64>(got, 0)));
    }
    if (available > keep)
        port->skip(available - keep);
}

int SerialPortLine::discardInput()
{
    if (!port)
        return 0;
    // Mostly nothing waits: one ioctl tells, where a zero wait and a flush
    // would cost two system calls and a timeout's error text per exchange.
    int waiting = 0;
    if (port->bytesAvailable() == 0 && drainedJustNow())
        return 0;
    if (port->bytesAvailable() == 0 && ::ioctl(port->handle(), FIONREAD, &waiting) == 0 && waiting == 0)
        return 0;
    DrainSource source;
    source.skip = [this] { return port->skip(port->bytesAvailable()); };
    source.waitMore = [this](int ms) { return port->bytesAvailable() > 0 || waitReadable(ms); };
    const DrainResult drained = drainInput(*this, source, endOfReplyGapMs(), discardLimitMs(settings));
    port->clear(QSerialPort::Input);
    if (drained.babbling && babble.isEmpty())
        babble = babblingError(QStringLiteral("serial port '%1'").arg(device), drained);
    return static_cast<int>(std::min<qint64>(drained.bytes, discardLimitBytes * 2));
}

bool SerialPortLine::transmit(const QByteArray &bytes, int budgetMs, LineError *error)
{
    const int timeoutMs = budgetMs + static_cast<int>(settings.transferMs(static_cast<quint64>(bytes.size()))) + writeMarginMs;
    // A line that has failed for good (hung up too) says why, not how the write failed.
    if (fatalError().failed()) {
        *error = fatalError();
        return false;
    }
    if (rs485Mode && !rs485Mode->beforeSend(error))
        return false;
    const bool written = writeAll(bytes, timeoutMs, error);
    if (rs485.rtsToggle && rs485Mode) {
        // RTS may drop only once the last bit has left the port, not just the queue.
        if (written)
            ::tcdrain(port->handle());
        LineError rtsError;
        if (!rs485Mode->afterSend(&rtsError) && written) {
            *error = rtsError;
            return false;
        }
    }
    return written;
}

bool SerialPortLine::writeAll(const QByteArray &bytes, int timeoutMs, LineError *error)
{
    using Kind = LineError::Kind;
    // QSerialPort's write buffers the bytes and polls for room before it hands
    // them on: one system call more per request than a write that mostly fits.
    QElapsedTimer clock;
    clock.start();
    const int fd = port->handle();
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n > 0) {
            data += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            const int code = errno;
            const QString why = QString::fromLocal8Bit(std::strerror(code));
            // As QSerialPort has it: a device gone or hung up has failed for good.
            if (code == EIO || code == ENXIO || code == ENODEV || code == EBADF)
                deviceFailure = why;
            *error = {Kind::IoError, QStringLiteral("write failed: %1").arg(why)};
            return false;
        }
        // The device has no room: wait for some, in slices that honour interrupt().
        const int leftMs = timeoutMs - static_cast<int>(clock.elapsed());
        const bool room = leftMs > 0 && waitInSlices(*this, leftMs, [fd](int sliceMs) {
            pollfd watched{fd, POLLOUT, 0};
            const int ready = ::poll(&watched, 1, sliceMs);
            if (ready > 0)
                return (watched.revents & POLLOUT) != 0 ? SliceWait::Ready : SliceWait::Failed;
            return ready == 0 || errno == EINTR ? SliceWait::Quiet : SliceWait::Failed;
        });
        if (room)
            continue;
        if (interrupted())
            *error = interruptedError();
        else if (clock.elapsed() >= timeoutMs)
            *error = {Kind::TimedOut, QStringLiteral("write timed out: %1 of %2 bytes unsent").arg(left).arg(bytes.size())};
        else
            *error = {Kind::IoError, QStringLiteral("write failed: the device reports an error")};
        return false;
    }
    return true;
}

QByteArray SerialPortLine::collect(int replyLength, int timeoutMs, int *firstByteMs)
{
    if (!port) {
        if (firstByteMs)
            *firstByteMs = -1;
        return QByteArray();
    }
    ReplySource source;
    source.waitForBytes = [this](int ms) { return waitReadable(ms); };
    source.take = [this](QByteArray *into, int room) { readAvailable(into, room); };
    return collectReply(source, replyLength, timeoutMs, endOfReplyGapMs(), firstByteMs);
}

QByteArray SerialPortLine::receive(int waitMs)
{
    if (!port)
        return QByteArray();
    if (port->bytesAvailable() == 0 && !port->waitForReadyRead(waitMs) && port->error() == QSerialPort::TimeoutError)
        noteDrained();   // quiet for the whole wait
    else if (port->bytesAvailable() > 0 && port->bytesAvailable() < portReadChunk)
        noteDrained();
    const QByteArray got = port->readAll();
    if (got.isEmpty())
        noteHangUp();
    return got;
}
