#include "simserver.h"

#include "pacing.h"
#include "serialline.h"

#include <QtCore/QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace {

// One poll round; it bounds how long stop() and the timers wait.
constexpr int pollMs = 10;
// While no host has the pty slave open the master reports a hang-up at once: back off.
constexpr int idleRetryMs = 20;
// A write that makes no progress for this long is abandoned (nobody is reading).
constexpr int writeGiveUpMs = 2000;
constexpr int readChunkBytes = 4096;

int msSince(std::chrono::steady_clock::time_point t)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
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
    if (fd >= 0) {
        QMutexLocker lock(&configMutex);
        const bool paced = settings.paced;
        const int pacingBaud = settings.line.baud;
        settings.line = line;
        if (paced)
            settings.line.baud = pacingBaud;
    }
    return fd >= 0;
}

bool SimServer::adoptLine(int descriptor, QString *error)
{
    if (fd >= 0 || descriptor < 0) {
        if (error)
            *error = fd >= 0 ? QStringLiteral("the server already has a line") : QStringLiteral("no line to serve");
        return false;
    }
    fd = descriptor;
    return true;
}

void SimServer::setPacingBaud(int baud)
{
    QMutexLocker lock(&configMutex);
    settings.paced = baud > 0;
    if (settings.paced)
        settings.line.baud = baud;
}

void SimServer::setPacing(const LineSettings &line)
{
    QMutexLocker lock(&configMutex);
    settings.line = line;
    settings.paced = line.baud > 0;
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

bool SimServer::writeAll(const QByteArray &bytes, const Config &cfg)
{
    const Clock::time_point begin = Clock::now();
    Clock::time_point lastProgress = begin;
    int sent = 0;
    while (sent < bytes.size() && !stopping) {
        qint64 allowed = bytes.size() - sent;
        if (cfg.paced) {
            const auto elapsedUs =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin).count();
            allowed = std::min<qint64>(allowed, Pacing::bytesDue(elapsedUs, cfg.line) - sent);
            if (allowed <= 0) {
                const double waitUs = Pacing::byteDueUs(sent, cfg.line) - double(elapsedUs);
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
    Loop loop;
    while (!stopping) {
        const Config cfg = config();
        serveInput(cfg, &loop);
        forgetPartialRequest(cfg, &loop);
        sendHeldReplies(cfg, &loop);
        tickRamps(cfg, &loop);
    }
}

void SimServer::serveInput(const Config &cfg, Loop *loop)
{
    struct pollfd p = {fd, POLLIN, 0};
    const int ready = poll(&p, 1, pollMs);
    if (ready < 0 && errno != EINTR) {
        sleepUnlessStopped(idleRetryMs);
        return;
    }
    if (ready <= 0)
        return;
    bool idle = false;
    if (p.revents & POLLIN) {
        char chunk[readChunkBytes];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
            answer(cfg, QByteArray(chunk, int(n)), loop);
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            idle = true;   // EIO while no slave is open
    } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        idle = true;
    }
    if (idle)
        sleepUnlessStopped(idleRetryMs);
}

void SimServer::answer(const Config &cfg, const QByteArray &received, Loop *loop)
{
    loop->lastInput = Clock::now();
    loop->partialInput = true;
    if (loop->requestBytes == 0)
        loop->requestStart = loop->lastInput;
    loop->requestBytes += received.size();
    const QVector<SimReply> replies = simulator->feed(received);
    if (replies.isEmpty())
        return;
    if (cfg.paced) {
        const auto arrived = loop->requestStart
            + std::chrono::microseconds(Pacing::arrivalUs(loop->requestBytes, cfg.line));
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(arrived - Clock::now());
        if (wait.count() > 0)
            sleepUnlessStopped(int(wait.count()));
    }
    loop->requestBytes = 0;
    for (const SimReply &reply : replies) {
        if (reply.delayed)
            loop->held.push_back({Clock::now() + std::chrono::milliseconds(cfg.delayMs), reply.bytes});
        else
            writeAll(reply.bytes, cfg);
    }
}

void SimServer::forgetPartialRequest(const Config &cfg, Loop *loop)
{
    if (!loop->partialInput || msSince(loop->lastInput) < Pacing::silenceMs(cfg.line))
        return;
    simulator->resetInput();
    loop->partialInput = false;
    loop->requestBytes = 0;
}

void SimServer::sendHeldReplies(const Config &cfg, Loop *loop)
{
    const Clock::time_point now = Clock::now();
    for (auto it = loop->held.begin(); it != loop->held.end();) {
        if (it->due <= now) {
            writeAll(it->bytes, cfg);
            it = loop->held.erase(it);
        } else {
            ++it;
        }
    }
}

void SimServer::tickRamps(const Config &cfg, Loop *loop)
{
    if (cfg.rampTickMs <= 0 || cfg.ramps.isEmpty()) {
        loop->tickArmed = false;
        return;
    }
    const Clock::time_point now = Clock::now();
    const auto tick = std::chrono::milliseconds(cfg.rampTickMs);
    if (!loop->tickArmed) {
        loop->nextTick = now + tick;
        loop->tickArmed = true;
    } else if (now >= loop->nextTick) {
        applyRamps(simulator->memory(), cfg.ramps);
        loop->nextTick += tick;
        if (loop->nextTick < now)   // fell behind (a long paced reply): do not burst
            loop->nextTick = now + tick;
    }
}
