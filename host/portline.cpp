#include "portline.h"

#include <QtCore/QElapsedTimer>
#include <QtSerialPort/QSerialPort>

#include <algorithm>

namespace {

// A babbling line must not grow a reply without bound.
constexpr int surplusLimit = 4096;

QSerialPort::Parity toParity(char parity)
{
    switch (parity) {
    case 'E': return QSerialPort::EvenParity;
    case 'O': return QSerialPort::OddParity;
    default: return QSerialPort::NoParity;
    }
}

} // namespace

PortLine::PortLine(const LineOptions &options) : settings(options) {}

PortLine::~PortLine() { close(); }

bool PortLine::open(QString *error)
{
    close();
    port = std::make_unique<QSerialPort>();
    port->setPortName(settings.device);
    if (!port->open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("cannot open serial port '%1': %2").arg(settings.device, port->errorString());
        port.reset();
        return false;
    }
    const bool configured = port->setBaudRate(settings.baud)
        && port->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits))
        && port->setParity(toParity(settings.parity))
        && port->setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop)
        && port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        *error = QStringLiteral("cannot configure serial port '%1': %2").arg(settings.device, port->errorString());
        close();
        return false;
    }
    port->clear(QSerialPort::AllDirections);
    return true;
}

void PortLine::close()
{
    if (port) {
        if (port->isOpen())
            port->close();
        port.reset();
    }
}

QString PortLine::fatalError() const
{
    if (!port)
        return QStringLiteral("serial port is not open");
    if (port->error() == QSerialPort::ResourceError)
        return QStringLiteral("serial port '%1' failed: %2").arg(settings.device, port->errorString());
    return QString();
}

int PortLine::silenceGapMs() const
{
    const int charUs = settings.bitsPerChar() * 1000000 / std::max(settings.baud, 1);
    return std::max(2, (3 * charUs + 999) / 1000);
}

void PortLine::readAvailable(QByteArray *into)
{
    const QByteArray chunk = port->readAll();
    const int room = std::max(0, surplusLimit * 2 - into->size());
    into->append(chunk.left(room));
}

int PortLine::discardInput()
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

bool PortLine::transmit(const QByteArray &bytes, int timeoutMs, QString *error)
{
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
            *error = QStringLiteral("write timed out: %1").arg(port->errorString());
            return false;
        }
    }
    return true;
}

QByteArray PortLine::collect(int replyLength, int timeoutMs)
{
    QByteArray reply;
    if (!port)
        return reply;
    QElapsedTimer clock;
    clock.start();
    readAvailable(&reply);
    const int gap = silenceGapMs();
    const int limit = std::max(replyLength, 0) + surplusLimit;
    while (reply.size() < limit) {
        const bool complete = replyLength > 0 ? reply.size() >= replyLength
                                              : !reply.isEmpty() || replyLength == 0;
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (!complete && left <= 0)
            break;
        // Once the reply is complete, only a short wait: surplus bytes that
        // follow at once make it a reply of the wrong length.
        const int wait = complete ? gap : left;
        if (!port->waitForReadyRead(wait))
            break;
        readAvailable(&reply);
    }
    return reply.left(limit);
}
