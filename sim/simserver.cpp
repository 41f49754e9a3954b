#include "simserver.h"

#include "serialline.h"

#include <QtCore/QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One poll round; it bounds how long stop() and the timers wait.
constexpr int pollMs = 10;
// While no host has the pty slave open the master reports a hang-up at once: back off.
constexpr int idleRetryMs = 20;
// A write that makes no progress for this long is abandoned (nobody is reading).
constexpr int writeGiveUpMs = 2000;

struct HeldReply {
    Clock::time_point due;
    QByteArray bytes;
};

int msSince(Clock::time_point t)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

} // namespace

SimServer::SimServer(PlcSimulator *sim) : simulator(sim) {}

SimServer::~SimServer()
{
    stop();
    if (fd >= 0)
        close(fd);
}

bool SimServer::openPty(QString *slavePath, QString *error)
{
    if (fd >= 0) {
        if (error)
            *error = QStringLiteral("the server already has a line");
        return false;
    }
    fd = openPtyMaster(slavePath, error);
    return fd >= 0;
}

bool SimServer::openPort(const QString &device, const LineSettings &line, QString *error)
{
    if (fd >= 0) {
        if (error)
            *error = QStringLiteral("the server already has a line");
        return false;
    }
    fd = openSerialLine(device, line, error);
    if (fd >= 0)
        lineBaud = line.baud;
    return fd >= 0;
}

void SimServer::setPacingBaud(int baud)
{
    QMutexLocker lock(&configMutex);
    settings.pacingBaud = qMax(baud, 0);
}

void SimServer::setDelayMs(int ms)
{
    QMutexLocker lock(&configMutex);
    settings.delayMs = qMax(ms, 0);
}

void SimServer::setRamps(const QVector<Ramp> &ramps, int tickMs)
{
    QMutexLocker lock(&configMutex);
    settings.ramps = ramps;
    settings.rampTickMs = qMax(tickMs, 0);
}

SimServer::Config SimServer::config() const
{
    QMutexLocker lock(&configMutex);
    return settings;
}

bool SimServer::start(QString *error)
{
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("no line is open");
        return false;
    }
    if (worker.joinable()) {
        if (error)
            *error = QStringLiteral("the server is already running");
        return false;
    }
    stopping = false;
    worker = std::thread([this] { run(); });
    return true;
}

void SimServer::stop()
{
    stopping = true;
    if (worker.joinable())
        worker.join();
}

bool SimServer::sleepUnlessStopped(int ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (!stopping) {
        const Clock::time_point now = Clock::now();
        if (now >= end)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - now);
        usleep(useconds_t(std::min<long long>(left.count(), pollMs * 1000LL)));
    }
    return false;
}

bool SimServer::writeAll(const QByteArray &bytes, int pacingBaud)
{
    // Paced, byte k leaves no earlier than k character times (11 bits) after the first.
    const double byteUs = pacingBaud > 0 ? 11e6 / pacingBaud : 0;
    const Clock::time_point begin = Clock::now();
    Clock::time_point lastProgress = begin;
    int sent = 0;
    while (sent < bytes.size() && !stopping) {
        int allowed = bytes.size() - sent;
        if (pacingBaud > 0) {
            const auto elapsedUs =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin).count();
            allowed = std::min<qint64>(allowed, qint64(elapsedUs / byteUs) + 1 - sent);
            if (allowed <= 0) {
                const double waitUs = (sent * byteUs) - double(elapsedUs);
                usleep(useconds_t(std::max(100.0, std::min(waitUs, pollMs * 1000.0))));
                continue;
            }
        }
        const ssize_t n = ::write(fd, bytes.constData() + sent, size_t(allowed));
        if (n > 0) {
            sent += int(n);
            lastProgress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;   // EIO: no host on the pty; the reply is lost as on an unplugged line
        if (msSince(lastProgress) > writeGiveUpMs)
            return false;
        struct pollfd p = {fd, POLLOUT, 0};
        poll(&p, 1, pollMs);
    }
    return sent == bytes.size();
}

void SimServer::run()
{
    std::vector<HeldReply> held;
    Clock::time_point lastInput = Clock::now();
    bool partialInput = false;
    // When pacing, a reply starts no earlier than the request would have
    // finished arriving on a real line, so that cycle times include both ways.
    Clock::time_point requestStart = Clock::now();
    long long requestBytes = 0;
    Clock::time_point nextTick = Clock::now();
    bool tickArmed = false;
    char chunk[4096];

    while (!stopping) {
        const Config cfg = config();
        const int baud = cfg.pacingBaud > 0 ? cfg.pacingBaud : lineBaud;
        // A few character times of quiet end a request; never less than a scheduler hiccup.
        const int silenceMs = std::max(15, 4 * 11 * 1000 / std::max(baud, 1));

        struct pollfd p = {fd, POLLIN, 0};
        const int ready = poll(&p, 1, pollMs);
        if (ready < 0 && errno != EINTR) {
            sleepUnlessStopped(idleRetryMs);
        } else if (ready > 0) {
            bool idle = false;
            if (p.revents & POLLIN) {
                const ssize_t n = ::read(fd, chunk, sizeof chunk);
                if (n > 0) {
                    lastInput = Clock::now();
                    partialInput = true;
                    if (requestBytes == 0)
                        requestStart = lastInput;
                    requestBytes += n;
                    const QVector<SimReply> replies = simulator->feed(QByteArray(chunk, int(n)));
                    if (!replies.isEmpty() && cfg.pacingBaud > 0) {
                        const auto arrived = requestStart
                            + std::chrono::microseconds(requestBytes * 11000000LL / cfg.pacingBaud);
                        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(arrived - Clock::now());
                        if (wait.count() > 0)
                            sleepUnlessStopped(int(wait.count()));
                    }
                    if (!replies.isEmpty())
                        requestBytes = 0;
                    for (const SimReply &reply : replies) {
                        if (reply.delayed)
                            held.push_back({Clock::now() + std::chrono::milliseconds(cfg.delayMs), reply.bytes});
                        else
                            writeAll(reply.bytes, cfg.pacingBaud);
                    }
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    idle = true;   // EIO while no slave is open
                }
            } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                idle = true;
            }
            if (idle)
                sleepUnlessStopped(idleRetryMs);
        }

        const Clock::time_point now = Clock::now();
        if (partialInput && msSince(lastInput) >= silenceMs) {
            simulator->resetInput();
            partialInput = false;
            requestBytes = 0;
        }
        for (auto it = held.begin(); it != held.end();) {
            if (it->due <= now) {
                writeAll(it->bytes, cfg.pacingBaud);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
        if (cfg.rampTickMs > 0 && !cfg.ramps.isEmpty()) {
            if (!tickArmed) {
                nextTick = now + std::chrono::milliseconds(cfg.rampTickMs);
                tickArmed = true;
            } else if (now >= nextTick) {
                applyRamps(simulator->memory(), cfg.ramps);
                nextTick += std::chrono::milliseconds(cfg.rampTickMs);
                if (nextTick < now)   // fell behind (a long paced reply): do not burst
                    nextTick = now + std::chrono::milliseconds(cfg.rampTickMs);
            }
        } else {
            tickArmed = false;
        }
    }
}
