#include "serialportline.h"

#include "inputdrain.h"
#include "linewaits.h"
#include "replycollector.h"
#include "replyend.h"

#include "ttyformat.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtSerialPort/QSerialPort>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Slack for the driver and the kernel on top of the bytes' own time.
constexpr int writeMarginMs = 100;

} // namespace

SerialPortLine::SerialPortLine(const QString &name, const LineSettings &line) : device(name), settings(line) {}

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
    port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    if (!port->open(QIODevice::ReadWrite)) {
        *error = openFailure(device, *port);
        port.reset();
        return false;
    }
    // QSerialPort saved the port's settings at open and puts them back at close.
    if (!configure(error)) {
        close();
        return false;
    }
    port->clear(QSerialPort::AllDirections);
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

bool SerialPortLine::waitReadable(int ms)
{
    return waitInSlices(*this, ms, [this](int sliceMs) {
        if (port->waitForReadyRead(sliceMs))
            return port->bytesAvailable() == 0 && noteHangUp() ? SliceWait::Failed : SliceWait::Ready;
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
    using Kind = LineError::Kind;
    if (port->write(bytes) != bytes.size()) {
        *error = {Kind::IoError, QStringLiteral("write failed: %1").arg(port->errorString())};
        return false;
    }
    switch (waitWritten(*this, *port, timeoutMs, [this] { return port->error() == QSerialPort::TimeoutError; })) {
    case WriteEnd::Written: return true;
    case WriteEnd::Interrupted: *error = interruptedError(); return false;
    case WriteEnd::TimedOut:
        *error = {Kind::TimedOut, QStringLiteral("write timed out: %1").arg(port->errorString())};
        return false;
    case WriteEnd::Failed: *error = {Kind::IoError, QStringLiteral("write failed: %1").arg(port->errorString())}; return false;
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
    if (port->bytesAvailable() == 0)
        port->waitForReadyRead(waitMs);
    const QByteArray got = port->readAll();
    if (got.isEmpty())
        noteHangUp();
    return got;
}
