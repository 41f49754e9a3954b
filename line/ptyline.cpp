#include "ptyline.h"

#include "linewaits.h"
#include "replycollector.h"
#include "replyend.h"
#include "serialline.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int readChunk = 4096;
// A pty moves bytes at once: a reply of unknown length ends after the least gap.
constexpr int gapMs = minEndOfReplyGapMs;

} // namespace

PtyLine::~PtyLine() { close(); }

bool PtyLine::open(LineError *error)
{
    close();
    QString why;
    fd = openPtyMaster(&slave, &why);
    if (fd < 0)
        *error = {LineError::Kind::OpenFailed, why};
    return fd >= 0;
}

void PtyLine::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QByteArray PtyLine::receive(int waitMs)
{
    QByteArray out;
    if (fd < 0)
        return out;
    struct pollfd p = {fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    if (ready > 0 && (p.revents & POLLIN)) {
        char buffer[readChunk];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, static_cast<int>(n));
        return out;
    }
    // While no program has the slave open the master reports a hang-up at once: wait as asked.
    if (ready > 0 && waitMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    return out;
}

int PtyLine::discardInput()
{
    int count = 0;
    for (QByteArray chunk = receive(0); !chunk.isEmpty(); chunk = receive(0))
        count += chunk.size();
    return count;
}

bool PtyLine::transmit(const QByteArray &bytes, int budgetMs, LineError *error)
{
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    bool timedOut = false;
    while (fd >= 0 && sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent));
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EIO)
            return true;   // no program on the slave: the bytes are lost, as on an unplugged line
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        const int left = budgetMs - static_cast<int>(clock.elapsed());
        timedOut = left <= 0;
        if (timedOut)
            break;
        struct pollfd p = {fd, POLLOUT, 0};
        ::poll(&p, 1, std::min(left, 10));
    }
    if (sent == bytes.size())
        return true;
    using Kind = LineError::Kind;
    *error = {fd < 0 ? Kind::NotOpen : timedOut ? Kind::TimedOut : Kind::IoError,
              QStringLiteral("write to the pseudo-terminal failed")};
    return false;
}

QByteArray PtyLine::collect(int replyLength, int timeoutMs, int *firstByteMs)
{
    // The reply's end and its cap are the collector's, as on every backend.
    ReplySource source;
    source.waitForBytes = [this](int ms) {
        return waitInSlices(*this, ms, [this](int sliceMs) {
            if (fd < 0)
                return SliceWait::Failed;
            struct pollfd p = {fd, POLLIN, 0};
            if (::poll(&p, 1, sliceMs) > 0 && (p.revents & POLLIN))
                return SliceWait::Ready;
            // No program on the slave: the master reports a hang-up at once; wait as asked.
            if (p.revents != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(sliceMs));
            return SliceWait::Quiet;
        });
    };
    source.take = [this](QByteArray *into, int room) {
        char buffer[readChunk];
        while (fd >= 0 && room > 0) {
            const ssize_t n = ::read(fd, buffer, std::min<size_t>(sizeof buffer, size_t(room)));
            if (n <= 0)
                return;
            into->append(buffer, static_cast<int>(n));
            room -= static_cast<int>(n);
        }
    };
    return collectReply(source, replyLength, timeoutMs, gapMs, firstByteMs);
}

int PtyLine::endOfReplyGapMs() const { return gapMs; }

LineError PtyLine::fatalError() const
{
    return fd < 0 ? LineError(LineError::Kind::NotOpen, QStringLiteral("pseudo-terminal is not open")) : LineError();
}
