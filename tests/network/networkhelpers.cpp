/*
 * Plays the server end of loopback connections in two ways: a thread that hands accepted sockets
 * to a script, and a child ser2net process run from a configuration in a temporary directory. The
 * constructors do the whole set-up and report failure through state: a port of 0, or a text in
 * `why`. The reading helpers poll against a deadline before they read, so a silent client cannot
 * hold a script for ever. The destructors join the thread or kill the process.
 */
#include "networkhelpers.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// launch() spends this limit twice, on the process start and on the listening port, so one try can
// last about 20 s.
constexpr int startWaitMs = 10000;

// Clamped at 0 because poll() takes a negative time as "wait for ever": with a total of 3000 and
// 3010 ms gone the result is 0, not -10.
int msLeft(const QElapsedTimer &clock, int total) { return std::max(0, total - int(clock.elapsed())); }

} // namespace

quint16 freeLoopbackPort()
{
    // The probe stops listening when it goes out of scope, which leaves the port free for the
    // caller to bind. A result of 0 means no port was found.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

ScriptedServer::ScriptedServer(Script script, int clients)
{
    // Close-on-exec keeps the listener out of child processes the test starts.
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof where;
    // The port in `where` is still 0, so the kernel picks one and getsockname() reads it back. On
    // failure listenPort stays 0 and no thread starts.
    if (bind(listener, reinterpret_cast<sockaddr *>(&where), size) != 0 || listen(listener, 1) != 0
        || getsockname(listener, reinterpret_cast<sockaddr *>(&where), &size) != 0)
        return;
    listenPort = ntohs(where.sin_port);
    // The script itself is copied, but what it captures by reference must live until the thread is
    // joined.
    worker = std::thread([this, script, clients] {
        for (int served = 0; served < clients && !stopping;) {
            QElapsedTimer clock;
            clock.start();
            pollfd p = {listener, POLLIN, 0};
            // Slices of 50 ms let the thread notice `stopping` soon; each client has 10 s to
            // connect.
            while (!stopping && clock.elapsed() < 10000 && poll(&p, 1, 50) == 0) {
            }
            if (!(p.revents & POLLIN))
                return;
            const int client = accept(listener, nullptr, nullptr);
            if (client < 0)
                return;
            script(client);
            ::close(client);
            ++served;
        }
    });
}

void ScriptedServer::wait()
{
    // Not joinable if the set-up failed or wait() already ran, so the destructor may call this
    // again.
    if (worker.joinable())
        worker.join();
}

ScriptedServer::~ScriptedServer()
{
    // A server of several clients waits for no more once the test is done.
    if (listenPort != 0)
        stopping = true;
    // Joined before the listener is closed, since the thread still polls and accepts on it. A
    // script already running is not cut short.
    wait();
    if (listener >= 0)
        ::close(listener);
}

QByteArray ScriptedServer::readQuiet(int fd, int quietMs, int totalMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < totalMs) {
        pollfd p = {fd, POLLIN, 0};
        // The quiet time starts anew after each read but never outlasts the total: with 200 and
        // 3000, at 2900 ms the wait is 100 at most.
        if (poll(&p, 1, std::min(quietMs, msLeft(clock, totalMs))) <= 0)
            break;
        char chunk[512];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        got.append(chunk, int(n));
    }
    return got;
}

QByteArray ScriptedServer::readCount(int fd, int count, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < count && clock.elapsed() < timeoutMs) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, msLeft(clock, timeoutMs)) <= 0)
            break;
        char chunk[512];
        // Asks for no more than is missing, so later bytes stay in the socket for the next call:
        // with 4 of 6 bytes in, it reads at most 2.
        const ssize_t n = ::read(fd, chunk, size_t(std::min<int>(sizeof chunk, count - got.size())));
        if (n <= 0)
            break;
        got.append(chunk, int(n));
    }
    return got;
}

void ScriptedServer::writeAll(int fd, const QByteArray &bytes)
{
    int sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a departed client into an error instead of a SIGPIPE that
        // would end the test program.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += int(n);
    }
}

void ScriptedServer::flood(int fd, const QByteArray &pattern, int totalMs)
{
    QByteArray chunk;
    // Whole copies only, so the chunk's end joins its start: a 3-byte pattern gives 65538 bytes.
    // The pattern must not be empty, or this loop never ends.
    while (chunk.size() < 64 * 1024)
        chunk += pattern;
    int at = 0;   // a short send leaves the rest of the chunk for the next: the pattern stays whole
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < totalMs) {
        pollfd p = {fd, POLLIN | POLLOUT, 0};
        if (poll(&p, 1, 100) < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
        // Draining the client's bytes keeps its own sends from stalling; a count of 0 means it has
        // closed its side.
        if (p.revents & POLLIN) {
            char sink[512];
            if (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) == 0)
                return;
        }
        if (!(p.revents & POLLOUT))
            continue;
        // POLLOUT promises some room, not room for the whole chunk; a blocking send could run past
        // totalMs.
        const ssize_t n = ::send(fd, chunk.constData() + at, size_t(chunk.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        if (n > 0)
            at = (at + int(n)) % chunk.size();
    }
}

Ser2net::Ser2net(Mode mode, const QString &device, const QString &portSettings)
{
    program = QStandardPaths::findExecutable(QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
    if (program.isEmpty()) {
        why = QStringLiteral("ser2net is not installed (scripts/setup installs it)");
        return;
    }
    // Indexed by Mode, so the order must follow the enum: Rfc2217 is 2 and picks the last entry.
    static const char *const accepters[] = {"tcp", "telnet,tcp", "telnet(rfc2217),tcp"};
    // A port is free when chosen, but another process may take it first: try a few.
    for (int attempt = 0; attempt < 3 && !up; ++attempt) {
        listenPort = freeLoopbackPort();
        const QString config = dir.filePath(QStringLiteral("ser2net.yaml"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            why = QStringLiteral("cannot write %1").arg(config);
            return;
        }
        file.write(QStringLiteral("%YAML 1.1\n---\nconnection: &plc\n"
                                  "  accepter: %1,127.0.0.1,%2\n"
                                  "  connector: serialdev,%3,%4,local\n")
                       .arg(QLatin1String(accepters[int(mode)])).arg(listenPort).arg(device, portSettings)
                       .toUtf8());
        // Closing flushes the text to disk before ser2net reads it.
        file.close();
        // -n: in the foreground, as our child; -u: no lock files outside the test.
        arguments = QStringList{QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), config};
        up = launch();
        if (!up) {
            why = QStringLiteral("ser2net did not come up on %1: %2").arg(address(), QString::fromLocal8Bit(process.readAll()));
            kill();
        }
    }
}

bool Ser2net::launch()
{
    // Merged, so that the failure text read in the constructor includes what ser2net wrote to
    // stderr.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Should the test itself die, the kernel kills ser2net too (setpriv is util-linux's).
    const QString guard = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    // setpriv replaces itself with ser2net, so `process` still refers to the server and kill()
    // reaches it.
    if (guard.isEmpty())
        process.start(program, arguments);
    else
        process.start(guard, QStringList{QStringLiteral("--pdeathsig"), QStringLiteral("KILL"), program} + arguments);
    return process.waitForStarted(startWaitMs) && waitUntilListening();
}

bool Ser2net::restart()
{
    // The old process must be gone first, as it holds the port that the unchanged configuration
    // names.
    kill();
    up = !program.isEmpty() && launch();
    return up;
}

bool Ser2net::waitUntilListening()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < startWaitMs && process.state() == QProcess::Running) {
        // A connection that closes at once opens and closes the device; harmless.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, listenPort);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

void Ser2net::kill()
{
    // Does nothing without a process, so repeated calls are fine; the wait lets `process` be
    // started again.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

Ser2net::~Ser2net() { kill(); }
