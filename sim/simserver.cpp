#include "simserver.h"

#include "pacing.h"
#include "serialline.h"

#include <QtCore/QFile>
#include <QtCore/QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// One poll round; it bounds how long stop() and the timers wait.
constexpr int pollMs = 10;
// While no host has the pty slave open the master reports a hang-up at once,
// and no poll waits for the hang-up to end. A pty of our own is watched for
// being opened (and a host is answered as it comes); a line without that
// watch is looked at again in short steps. Soon after the start or the last
// host, when a host is most likely to come, the step is a millisecond; a
// line left alone for longer is looked at less often.
constexpr int noHostStepMs = 1;
constexpr int noHostLongStepMs = 20;
constexpr int noHostShortStepsMs = 2000;
// A poll that fails for another reason: back off.
constexpr int idleRetryMs = 20;
// A write that makes no progress for this long is abandoned (nobody is reading).
constexpr int writeGiveUpMs = 2000;
constexpr int readChunkBytes = 4096;

// Paced bytes go out at their time, not a scheduler's slack later.
constexpr unsigned long timerSlackNs = 1000;

int msSince(std::chrono::steady_clock::time_point t)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}

// How long `bytes` characters keep the line busy: their line time when pacing, else nothing.
std::chrono::nanoseconds onWire(qint64 bytes, bool paced, const LineSettings &line)
{
    return std::chrono::nanoseconds(paced ? Pacing::lineNs(bytes, line) : 0);
}

// A descriptor that becomes readable whenever someone opens `path`; -1 when none can be had.
int watchOpens(const QString &path)
{
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0)
        return -1;
    if (inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN) < 0) {
        close(watch);
        return -1;
    }
    return watch;
}

} // namespace

SimServer::SimServer(PlcSimulator *sim) : simulator(sim), bus{sim}, wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void SimServer::addStation(PlcSimulator *another)
{
    if (another && !worker.joinable())
        bus.push_back(another);
}

SimServer::~SimServer()
{
    stop();
    if (fd >= 0)
        close(fd);
    if (wakeFd >= 0)
        close(wakeFd);
    if (hostWatch >= 0)
        close(hostWatch);
}

bool SimServer::openPty(QString *slavePath, QString *error)
{
    if (fd >= 0) {
        if (error)
            *error = QStringLiteral("the server already has a line");
        return false;
    }
    QString path;
    fd = openPtyMaster(&path, error);
    if (fd < 0)
        return false;
    ownPtyPath = path;
    if (slavePath)
        *slavePath = path;
    return true;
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
    struct stat status = {};
    isSocket = fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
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

void SimServer::setTurnaroundMs(int ms)
{
    QMutexLocker lock(&configMutex);
    settings.turnaroundMs = qMax(ms, 0);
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
    quint64 pending = 0; // what an earlier stop() signalled
    if (wakeFd >= 0) {
        [[maybe_unused]] const ssize_t drained = ::read(wakeFd, &pending, sizeof pending);
    }
    allAnswered = false;
    lastInputAt = Clock::now().time_since_epoch().count();
    worker = std::thread([this] { run(); });
    return true;
}

int SimServer::msSinceInput() const
{
    const Clock::time_point last{Clock::duration(lastInputAt.load())};
    return msSince(last);
}

void SimServer::stop()
{
    stopping = true;
    // Wakes the loop from its wait for input at once, not after its poll round.
    const quint64 one = 1;
    if (wakeFd >= 0) {
        [[maybe_unused]] const ssize_t signalled = ::write(wakeFd, &one, sizeof one);
    }
    if (worker.joinable())
        worker.join();
}

bool SimServer::sleepUntil(Clock::time_point deadline)
{
    while (!stopping) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return true;
        std::this_thread::sleep_until(std::min(deadline, now + std::chrono::milliseconds(pollMs)));
    }
    return false;
}

bool SimServer::sleepUnlessStopped(int ms) { return sleepUntil(Clock::now() + std::chrono::milliseconds(ms)); }

bool SimServer::writeAll(const QByteArray &bytes, const Config &cfg, Clock::time_point start)
{
    const qint64 total = bytes.size();
    const qint64 burst = Pacing::burstChars(cfg.line);
    Clock::time_point lastProgress = Clock::now();
    qint64 sent = 0;
    while (sent < total && !stopping) {
        // A byte may leave once it would have wholly crossed the line: a
        // burst waits for its last byte, and takes whatever else is due by then.
        qint64 due = total;
        if (cfg.paced) {
            const qint64 burstEnd = std::min(total, sent + burst);
            if (!sleepUntil(start + std::chrono::nanoseconds(Pacing::lineNs(burstEnd, cfg.line))))
                return false;
            const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
            due = Pacing::charsWithin(elapsed.count(), total, cfg.line);
        } else if (!sleepUntil(start)) {
            return false;
        }
        // A socket whose client has just gone must fail the write, not raise SIGPIPE.
        const ssize_t n = isSocket ? ::send(fd, bytes.constData() + sent, size_t(due - sent), MSG_NOSIGNAL)
                                   : ::write(fd, bytes.constData() + sent, size_t(due - sent));
        if (n > 0) {
            sent += n;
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
    return sent == total;
}

SimServer::Clock::time_point SimServer::sendReply(const QByteArray &bytes, const Config &cfg, Clock::time_point start)
{
    writeAll(bytes, cfg, start);
    return start + onWire(bytes.size(), cfg.paced, cfg.line);
}

void SimServer::run()
{
    prctl(PR_SET_TIMERSLACK, timerSlackNs, 0, 0, 0);
    Loop loop;
    while (!stopping) {
        const Config cfg = config();
        serveInput(cfg, &loop);
        forgetPartialRequest(cfg, &loop);
        sendHeldReplies(cfg, &loop);
        tickRamps(cfg, &loop);
        // Replies are sent as their requests are read: only held ones can still be due.
        allAnswered = loop.inputEnded && loop.held.empty();
    }
}

void SimServer::serveInput(const Config &cfg, Loop *loop)
{
    struct pollfd waits[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = poll(waits, wakeFd >= 0 ? 2 : 1, pollMs);
    const struct pollfd &p = waits[0];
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
        if (n == 0)
            loop->inputEnded = true;
    } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        idle = true;
    }
    if (!idle) {
        loop->noHostSince.reset();
        return;
    }
    // The watch is made when a host is first missed, not with the pty: an
    // inotify instance takes milliseconds to close, which a server whose host
    // opens the pty before start() would pay for nothing. A host that opened
    // before the watch was made shows on the line's next poll.
    if (hostWatch < 0 && !ownPtyPath.isEmpty()) {
        hostWatch = watchOpens(ownPtyPath);
        ownPtyPath.clear(); // one try: without a watch the line is looked at in steps
        if (hostWatch >= 0)
            return;
    }
    if (hostWatch >= 0) {
        waitForHost();
        return;
    }
    const Clock::time_point now = Clock::now();
    if (!loop->noHostSince)
        loop->noHostSince = now;
    const bool lately = now - *loop->noHostSince < std::chrono::milliseconds(noHostShortStepsMs);
    sleepUnlessStopped(lately ? noHostStepMs : noHostLongStepMs);
}

void SimServer::waitForHost()
{
    // stop() ends this wait too, at once.
    struct pollfd waits[2] = {{hostWatch, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(waits, wakeFd >= 0 ? 2 : 1, pollMs) <= 0 || !(waits[0].revents & POLLIN))
        return;
    // Opens seen so far, this one and any of hosts gone since: the line itself says whether one is there.
    alignas(inotify_event) char events[4096];
    while (::read(hostWatch, events, sizeof events) > 0) {
    }
}

void SimServer::answer(const Config &cfg, const QByteArray &received, Loop *loop)
{
    // The pty hands bytes over at once: on a real line they would begin
    // arriving now, or after those before them, and take their line time.
    loop->lastInput = Clock::now();
    lastInputAt = loop->lastInput.time_since_epoch().count();
    loop->partialInput = true;
    const Clock::time_point arrival = std::max(loop->inputDone, loop->lastInput);
    loop->inputDone = arrival + onWire(received.size(), cfg.paced, cfg.line);
    // An adapter that hears itself gives each byte back as it crosses the bus.
    const QByteArray echo = simulator->echoOf(received);
    if (!echo.isEmpty())
        writeAll(echo, cfg, arrival);
    QVector<SimReply> replies;
    for (PlcSimulator *plc : bus)
        replies += plc->feed(received);
    const Clock::time_point ready = loop->inputDone + std::chrono::milliseconds(cfg.turnaroundMs);
    for (const SimReply &reply : replies) {
        if (reply.delayed)
            loop->held.push_back({ready + std::chrono::milliseconds(cfg.delayMs), reply.bytes});
        else
            loop->lineFree = sendReply(reply.bytes, cfg, std::max(ready, loop->lineFree));
    }
}

void SimServer::forgetPartialRequest(const Config &cfg, Loop *loop)
{
    if (!loop->partialInput || msSince(loop->lastInput) < Pacing::silenceMs(cfg.line))
        return;
    // Bytes waiting unread came while the server was sending a reply: the line was not silent.
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN))
        return;
    for (PlcSimulator *plc : bus)
        plc->resetInput();
    loop->partialInput = false;
    ++partialsDropped;
}

void SimServer::sendHeldReplies(const Config &cfg, Loop *loop)
{
    const Clock::time_point now = Clock::now();
    for (auto it = loop->held.begin(); it != loop->held.end();) {
        if (it->due <= now) {
            loop->lineFree = sendReply(it->bytes, cfg, std::max(it->due, loop->lineFree));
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
        for (PlcSimulator *plc : bus)
            applyRamps(plc->memory(), cfg.ramps);
        loop->nextTick += tick;
        if (loop->nextTick < now)   // fell behind (a long paced reply): do not burst
            loop->nextTick = now + tick;
    }
}
