#include "ptyline.h"

#include "serialline.h"

#include <QtCore/QElapsedTimer>

#include <cerrno>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int readChunk = 4096;
// A pty moves bytes at once; a reply of unknown length ends after this quiet.
constexpr int gapMs = 2;

} // namespace

PtyLine::~PtyLine() { close(); }

bool PtyLine::open(QString *error)
{
    close();
    fd = openPtyMaster(&slave, error);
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

bool PtyLine::transmit(const QByteArray &bytes, int budgetMs, QString *error)
{
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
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
        if (left <= 0)
            break;
        struct pollfd p = {fd, POLLOUT, 0};
        ::poll(&p, 1, std::min(left, 10));
    }
    if (sent == bytes.size())
        return true;
    *error = QStringLiteral("write to the pseudo-terminal failed");
    return false;
}

QByteArray PtyLine::collect(int replyLength, int timeoutMs, int *firstByteMs)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray reply;
    int first = -1;
    for (;;) {
        const bool complete = replyLength > 0 ? reply.size() >= replyLength : !reply.isEmpty() || replyLength == 0;
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (!complete && left <= 0)
            break;
        const QByteArray chunk = receive(complete ? gapMs : std::min(left, gapMs));
        if (chunk.isEmpty() && complete)
            break;
        if (!chunk.isEmpty() && first < 0)
            first = static_cast<int>(clock.elapsed());
        reply += chunk;
    }
    if (firstByteMs)
        *firstByteMs = first;
    return reply;
}

int PtyLine::endOfReplyGapMs() const { return gapMs; }

QString PtyLine::fatalError() const
{
    return fd < 0 ? QStringLiteral("pseudo-terminal is not open") : QString();
}
