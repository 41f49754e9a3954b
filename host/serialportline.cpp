#include "serialportline.h"

#include <QtCore/QElapsedTimer>
#include <QtSerialPort/QSerialPort>

#include <algorithm>

namespace {

// A babbling line must not grow a reply without bound.
constexpr int surplusLimit = 4096;
// A reply of unknown length ends after this many quiet character times.
constexpr int gapChars = 3;
constexpr int minGapMs = 2;
// Slack for the driver and the kernel on top of the bytes' own time.
constexpr int writeMarginMs = 100;

QSerialPort::Parity toParity(char parity)
{
    switch (parity) {
    case 'E': return QSerialPort::EvenParity;
    case 'O': return QSerialPort::OddParity;
    default: return QSerialPort::NoParity;
    }
}

} // namespace

SerialPortLine::SerialPortLine(const QString &name, const LineSettings &line) : device(name), settings(line) {}

SerialPortLine::~SerialPortLine() { close(); }

bool SerialPortLine::open(QString *error)
{
    close();
    port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    if (!port->open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("cannot open serial port '%1': %2").arg(device, port->errorString());
        port.reset();
        return false;
    }
    const bool configured = port->setBaudRate(settings.baud)
        && port->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits))
        && port->setParity(toParity(settings.parity))
        && port->setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop)
        && port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        *error = QStringLiteral("cannot configure serial port '%1': %2").arg(device, port->errorString());
        close();
        return false;
    }
    port->clear(QSerialPort::AllDirections);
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

QString SerialPortLine::fatalError() const
{
    if (!port)
        return QStringLiteral("serial port is not open");
    if (port->error() == QSerialPort::ResourceError)
        return QStringLiteral("serial port '%1' failed: %2").arg(device, port->errorString());
    return QString();
}

int SerialPortLine::endOfReplyGapMs() const
{
    const int charUs = settings.bitsPerChar() * 1000000 / std::max(settings.baud, 1);
    return std::max(minGapMs, (gapChars * charUs + 999) / 1000);
}

void SerialPortLine::readAvailable(QByteArray *into)
{
    const QByteArray chunk = port->readAll();
    const int room = std::max(0, surplusLimit * 2 - into->size());
    into->append(chunk.left(room));
}

int SerialPortLine::discardInput()
{
    if (!port)
        return 0;
    QByteArray stale;
    while (port->waitForReadyRead(0))
        readAvailable(&stale);
    readAvailable(&stale);
    port->clear(QSerialPort::Input);
    return stale.size();
}

bool SerialPortLine::transmit(const QByteArray &bytes, int budgetMs, QString *error)
{
    const int timeoutMs = budgetMs + static_cast<int>(settings.transferMs(static_cast<quint64>(bytes.size()))) + writeMarginMs;
    if (!port) {
        *error = QStringLiteral("serial port is not open");
        return false;
    }
    if (port->write(bytes) != bytes.size()) {
        *error = QStringLiteral("write failed: %1").arg(port->errorString());
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (port->bytesToWrite() > 0) {
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (left <= 0 || !port->waitForBytesWritten(left)) {
            const bool timedOut = left <= 0 || port->error() == QSerialPort::TimeoutError;
            *error = QStringLiteral("write %1: %2")
                         .arg(timedOut ? QStringLiteral("timed out") : QStringLiteral("failed"), port->errorString());
            return false;
        }
    }
    return true;
}

QByteArray SerialPortLine::collect(int replyLength, int timeoutMs, int *firstByteMs)
{
    QByteArray reply;
    int firstByte = -1;
    if (port) {
        QElapsedTimer clock;
        clock.start();
        const auto take = [&] {
            readAvailable(&reply);
            if (firstByte < 0 && !reply.isEmpty())
                firstByte = static_cast<int>(clock.elapsed());
        };
        take();
        const int gap = endOfReplyGapMs();
        const int limit = std::max(replyLength, 0) + surplusLimit;
        while (reply.size() < limit) {
            const bool complete = replyLength > 0 ? reply.size() >= replyLength
                                                  : !reply.isEmpty() || replyLength == 0;
            const int left = timeoutMs - static_cast<int>(clock.elapsed());
            if (!complete && left <= 0)
                break;
            // Once the reply is complete, only the gap: surplus bytes that
            // follow at once make it a reply of the wrong length.
            if (!port->waitForReadyRead(complete ? gap : left))
                break;
            take();
        }
        reply = reply.left(limit);
    }
    if (firstByteMs)
        *firstByteMs = firstByte;
    return reply;
}

QByteArray SerialPortLine::receive(int waitMs)
{
    if (!port)
        return QByteArray();
    if (port->bytesAvailable() == 0)
        port->waitForReadyRead(waitMs);
    return port->readAll();
}
