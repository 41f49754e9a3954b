/*
 * Accepts TCP connections on one listening socket and runs a SimServer on each in turn, all of
 * them feeding the same PlcSimulator. listen() must succeed before start(), which launches a
 * worker thread looping in run(); an accepted socket goes to serveClient(), which returns only
 * when that client's turn is over, so later ones queue in the kernel. Meanwhile the SimServer's
 * own thread reads and replies, and the worker polls for hang-ups and waiting clients. stop()
 * raises an atomic flag that the loops test once per poll round, then joins the worker.
 */
#include "tcpsimserver.h"

#include "simserver.h"

#include <QtNetwork/QHostAddress>

#include <arpa/inet.h>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One poll round; it bounds how long stop() waits.
constexpr int pollMs = 20;
// Clients beyond the one served wait in the kernel's queue.
constexpr int backlog = 4;
// After a half-close: the time a reply may still take beyond its delay.
constexpr int answerGraceMs = 1000;

// poll() reports these three without being asked, so callers leave them out of events; a
// half-close (POLLRDHUP) alone does not count as gone.
bool gone(short revents) { return revents & (POLLHUP | POLLERR | POLLNVAL); }

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The bound address as "ADDR:PORT" ("[ADDR]:PORT" for IPv6).
QString boundAddress(int fd)
{
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &size) != 0)
        return QString();
    QHostAddress address(reinterpret_cast<const sockaddr *>(&bound));
    const quint16 port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                                     : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    const QString text = address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]:%2")
                                                                              : QStringLiteral("%1:%2");
    return text.arg(address.toString()).arg(port);
}

} // namespace

TcpSimServer::TcpSimServer(PlcSimulator *sim, const Setup &clientSetup) : simulator(sim), setup(clientSetup) {}

TcpSimServer::~TcpSimServer()
{
    stop();
    if (listener >= 0)
        ::close(listener);
}

bool TcpSimServer::listen(const QString &text, quint16 port, QString *error)
{
    QHostAddress address;
    if (!address.setAddress(text)) {
        *error = QStringLiteral("bad listening address '%1' (an IPv4 or IPv6 address)").arg(text);
        return false;
    }
    sockaddr_storage where{};
    socklen_t size = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&where);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&v6->sin6_addr, &bytes, sizeof bytes);
        size = sizeof *v6;
    } else {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&where);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        // toIPv4Address() gives a number in host byte order, which needs swapping; the IPv6 bytes
        // above are already in network order.
        v4->sin_addr.s_addr = htonl(address.toIPv4Address());
        size = sizeof *v4;
    }
    const int fd = socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || bind(fd, reinterpret_cast<sockaddr *>(&where), size) != 0 || ::listen(fd, backlog) != 0) {
        *error = QStringLiteral("cannot listen on %1 port %2: %3").arg(text).arg(port).arg(systemError());
        // Closed only after the message is built, since close() may change errno.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    listener = fd;
    // Read back from the socket: with port 0 only the kernel knows which port it chose.
    this->where = boundAddress(fd);
    return true;
}

QString TcpSimServer::address() const { return where; }

bool TcpSimServer::start(QString *error)
{
    if (listener < 0 || worker.joinable()) {
        *error = listener < 0 ? QStringLiteral("not listening") : QStringLiteral("the server is already running");
        return false;
    }
    stopping = false;
    worker = std::thread([this] { run(); });
    return true;
}

void TcpSimServer::stop()
{
    stopping = true;
    if (worker.joinable())
        worker.join();
}

void TcpSimServer::run()
{
    while (!stopping) {
        pollfd p = {listener, POLLIN, 0};
        if (poll(&p, 1, pollMs) <= 0)
            continue;
        const int client = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client >= 0)
            serveClient(client);
    }
}

void TcpSimServer::serveClient(int client)
{
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // What a former client left half-sent is not part of this one's request.
    simulator->resetInput();
    SimServer server(simulator);
    QString error;
    // From here server owns the descriptor and closes it in its destructor, on the early return
    // below too.
    server.adoptLine(client, &error);
    server.setPacing(setup.pacing);
    // Must follow setPacing(), which turns pacing on for any positive speed. The line settings
    // stay, and still decide how long a silence ends a partial request.
    if (!setup.paced)
        server.setPacingBaud(0);
    server.setTurnaroundMs(setup.turnaroundMs);
    server.setDelayMs(setup.delayMs);
    server.setRamps(setup.ramps, setup.rampTickMs);
    if (!server.start(&error))
        return;
    // The server thread reads the socket; this one watches for the hang-up
    // and for a client waiting behind a silent one.
    while (!stopping) {
        // POLLIN is left out: bytes the server thread has yet to read would end the wait at once.
        pollfd p = {client, POLLRDHUP, 0};
        if (poll(&p, 1, pollMs) > 0 && gone(p.revents))
            break;
        if (p.revents & POLLRDHUP) {
            answerToEnd(client, server);
            break;
        }
        if (server.msSinceInput() >= setup.idleMs && clientWaiting()) {
            ++dropped;
            break;
        }
    }
    // Once the serving thread is joined, nothing feeds the simulator while the next client's
    // resetInput() runs.
    server.stop();
    ++served;
}

bool TcpSimServer::clientWaiting() const
{
    pollfd p = {listener, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void TcpSimServer::answerToEnd(int client, const SimServer &server) const
{
    // With the default delayMs of 2000 the bound is 3000 ms from now, so a reply held back for
    // 2000 ms has another 1000 ms to go out.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(setup.delayMs + answerGraceMs);
    while (!stopping && !server.answeredToEnd() && std::chrono::steady_clock::now() < bound) {
        // No events are asked for: the half-close persists, so POLLRDHUP would end every poll at
        // once and make this loop spin.
        pollfd p = {client, 0, 0};
        if (poll(&p, 1, pollMs) > 0 && gone(p.revents))
            return;
    }
}
