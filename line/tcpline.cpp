/*
 * Carries requests and replies over a TCP connection, passing outgoing bytes through toWire() and
 * incoming ones through fromWire(). open() must succeed first: it connects, negotiates and drains
 * stale input, and without a socket the reading calls return nothing while send() reports an
 * error. Waiting runs through waitReadable() or waitWritten(), which take the line itself so that
 * an interrupt can end them. A server that will not stop sending sets `babble`, which then blocks
 * sending and collecting until the next open().
 */
#include "tcpline.h"

#include "inputdrain.h"
#include "linewaits.h"
#include "replycollector.h"
#include "replyend.h"

#include <QtCore/QElapsedTimer>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <limits>

namespace {

// What the socket holds unread; beyond it the kernel's buffers fill and TCP
// holds the server back. Well above a reply and what a collect keeps of one.
constexpr qint64 readBufferBytes = 64 * 1024;

// Reads the socket's last error, so it has to run before the socket is reset. Only a timeout gets
// the kind TimedOut; the other cases count as OpenFailed.
LineError connectError(const QTcpSocket &socket, const QString &host, const QString &where, int timeoutMs)
{
    using Kind = LineError::Kind;
    switch (socket.error()) {
    case QAbstractSocket::HostNotFoundError:
        return {Kind::OpenFailed, QStringLiteral("cannot resolve host '%1': %2").arg(host, socket.errorString())};
    case QAbstractSocket::ConnectionRefusedError:
        return {Kind::OpenFailed, QStringLiteral("cannot connect to %1: connection refused").arg(where)};
    case QAbstractSocket::SocketTimeoutError:
        return {Kind::TimedOut, QStringLiteral("cannot connect to %1: no answer within %2").arg(where, durationText(timeoutMs))};
    default:
        return {Kind::OpenFailed, QStringLiteral("cannot connect to %1: %2").arg(where, socket.errorString())};
    }
}

} // namespace

TcpLine::TcpLine(const LineOptions &lineOptions) : options(lineOptions) {}

TcpLine::~TcpLine() { close(); }

QString TcpLine::endpoint() const
{
    // An IPv6 address has colons of its own, so it is bracketed to set the port apart: host ::1
    // and port 4001 give [::1]:4001.
    const bool v6 = options.host.contains(QLatin1Char(':'));
    return (v6 ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2")).arg(options.host).arg(options.port);
}

bool TcpLine::open(LineError *error)
{
    close();
    babble.clear();
    socket = std::make_unique<QTcpSocket>();
    socket->setReadBufferSize(readBufferBytes);
    socket->connectToHost(options.host, options.port);
    if (!socket->waitForConnected(options.network.connectMs)) {
        *error = connectError(*socket, options.host, endpoint(), options.network.connectMs);
        socket.reset();
        return false;
    }
    // Requests are small and each waits for its reply: never hold one back.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Negotiation comes before the drain, so what is left over from it is discarded as well and
    // the first reply starts clean.
    if (!negotiate(error)) {
        close();
        return false;
    }
    discardInput();
    // discardInput() reports babbling only through `babble`. The close() below leaves that text in
    // place, so fatalError() still gives this reason afterwards.
    if (!babble.isEmpty()) {
        *error = {LineError::Kind::Babbling, babble};
        close();
        return false;
    }
    return true;
}

void TcpLine::close()
{
    if (socket) {
        // abort() drops unsent bytes and does not wait for the peer, so closing cannot block.
        socket->abort();
        socket.reset();
    }
}

bool TcpLine::connected() const { return socket && socket->state() == QAbstractSocket::ConnectedState; }

void TcpLine::failForGood(const QString &why)
{
    // The first reason is kept; later ones do not overwrite it.
    if (babble.isEmpty())
        babble = why;
}

LineError TcpLine::fatalError() const
{
    using Kind = LineError::Kind;
    // Tested before the socket, because the reason must outlast a close().
    if (!babble.isEmpty())
        return {Kind::Babbling, babble};
    if (!socket)
        return {Kind::NotOpen, QStringLiteral("not connected to %1").arg(endpoint())};
    // The connection's state decides, not error(): an earlier wait that merely timed out can leave
    // an error on a healthy socket.
    if (connected())
        return LineError();
    if (socket->error() == QAbstractSocket::RemoteHostClosedError)
        return {Kind::ClosedByPeer, QStringLiteral("the server at %1 closed the connection").arg(endpoint())};
    return {Kind::IoError, QStringLiteral("connection to %1 lost: %2").arg(endpoint(), socket->errorString())};
}

// The network can deliver one reply in separated pieces, so its jitter is added to the serial gap;
// otherwise a late piece would be taken for the end.
int TcpLine::endOfReplyGapMs() const { return ::endOfReplyGapMs(options.settings) + options.network.jitterMs; }

bool TcpLine::negotiate(LineError *) { return true; }

QByteArray TcpLine::toWire(const QByteArray &data) { return data; }

// Appends, so what *data already holds stays in front.
void TcpLine::fromWire(const QByteArray &wire, QByteArray *data) { data->append(wire); }

void TcpLine::readAvailable(QByteArray *data)
{
    const QByteArray wire = socket->readAll();
    if (!wire.isEmpty())
        fromWire(wire, data);
}

// True means that bytes came off the wire, not that *data grew: fromWire() may keep none of them.
bool TcpLine::awaitData(int ms, QByteArray *data)
{
    if (!socket)
        return false;
    if (socket->bytesAvailable() == 0 && !waitReadable(ms))
        return false;
    readAvailable(data);
    return true;
}

QByteArray TcpLine::receive(int waitMs)
{
    QByteArray data;
    // Buffered bytes are looked for first, so those that came before a disconnect can still be
    // read; waitReadable() fails once the connection is gone.
    if (socket && (socket->bytesAvailable() > 0 || waitReadable(waitMs)))
        readAvailable(&data);
    return data;
}

bool TcpLine::send(const QByteArray &wire, int timeoutMs, LineError *error)
{
    using Kind = LineError::Kind;
    if (!connected() || !babble.isEmpty()) {
        *error = fatalError();
        return false;
    }
    // write() only queues the bytes in the socket; the wait below gets them sent.
    if (socket->write(wire) != wire.size()) {
        *error = {Kind::IoError, QStringLiteral("write to %1 failed: %2").arg(endpoint(), socket->errorString())};
        return false;
    }
    // The lambda tells a wait that merely ran out from a real socket failure.
    switch (waitWritten(*this, *socket, timeoutMs,
                        [this] { return socket->error() == QAbstractSocket::SocketTimeoutError; })) {
    case WriteEnd::Written: return true;
    case WriteEnd::Interrupted: *error = interruptedError(); return false;
    case WriteEnd::TimedOut: *error = {Kind::TimedOut, QStringLiteral("write to %1 timed out").arg(endpoint())}; return false;
    case WriteEnd::Failed:
        // The peer may have gone meanwhile: say so, as a collect would.
        *error = {connected() ? Kind::IoError : fatalError().kind,
                  QStringLiteral("write to %1 failed: %2").arg(endpoint(), socket->errorString())};
        return false;
    }
    return true;
}

bool TcpLine::waitReadable(int ms)
{
    return waitInSlices(*this, ms, [this](int sliceMs) {
        if (!connected() || !babble.isEmpty())
            return SliceWait::Failed;
        // A disconnect during a slice also counts as quiet here; the connected() check at the
        // start of the next slice turns it into a failure.
        return socket->waitForReadyRead(sliceMs) ? SliceWait::Ready : SliceWait::Quiet;
    });
}

int TcpLine::discardInput()
{
    if (!socket || !babble.isEmpty())
        return 0;
    // Counted, not kept; telnet commands among the bytes are still answered.
    qint64 data = 0;
    DrainSource source;
    // Two counts are kept: the drain is told the wire bytes, so that it sees all traffic, while
    // `data` counts what fromWire() left. If 7 of 10 bytes are data, skip returns 10 and `data`
    // grows by 7.
    source.skip = [&] {
        const QByteArray wire = socket->readAll();
        QByteArray stale;
        if (!wire.isEmpty())
            fromWire(wire, &stale);
        data += stale.size();
        return static_cast<qint64>(wire.size());
    };
    source.waitMore = [this](int ms) { return socket->bytesAvailable() > 0 || waitReadable(ms); };
    const DrainResult drained = drainInput(*this, source, endOfReplyGapMs(), discardLimitMs(options.settings));
    if (drained.babbling)
        failForGood(babblingError(QStringLiteral("the server at %1").arg(endpoint()), drained));
    return static_cast<int>(std::min<qint64>(data, std::numeric_limits<int>::max()));
}

bool TcpLine::transmit(const QByteArray &bytes, int budgetMs, LineError *error)
{
    return send(toWire(bytes), budgetMs + options.network.writeMarginMs, error);
}

QByteArray TcpLine::collect(int replyLength, int timeoutMs, int *firstByteMs)
{
    // A first-byte time of -1 tells the caller that nothing came.
    if (!socket || !babble.isEmpty()) {
        if (firstByteMs)
            *firstByteMs = -1;
        return QByteArray();
    }
    // Bytes that came with a telnet command may leave no data: wait on for the rest.
    ReplySource source;
    source.waitForBytes = [this](int ms) { return waitReadable(ms); };
    source.take = [this](QByteArray *into, int room) {
        QByteArray data;
        readAvailable(&data);
        // readAvailable() has already emptied the socket, so what exceeds `room` is lost: with 50
        // bytes and room for 20, 30 are dropped.
        into->append(data.left(room));
    };
    // The margin extends the caller's timeout unless it is to be exact: 1000 ms with a margin of
    // 200 waits 1200.
    const int margin = options.exactTimeout ? 0 : options.network.replyMarginMs;
    return collectReply(source, replyLength, timeoutMs + margin, endOfReplyGapMs(), firstByteMs);
}
