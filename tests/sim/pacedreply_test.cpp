// Paced replies over a real pty, timed from the host's end: no reply byte
// comes before the request and the reply up to it would have crossed the
// line (plus the turnaround), the bytes come in bursts rather than one by
// one, and the unpaced server answers in one piece.
#include "pacing.h"
#include "simserver.h"
#include "simtesthelpers.h"

#include <chrono>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QByteArray readR0x10 = hex("1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD");
constexpr int replyLength = 35;
constexpr auto splitPause = std::chrono::milliseconds(5);   // well inside the quiet that ends a request

qint64 nsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count();
}

struct Arrival {
    qint64 ns;      // after the first request byte was written
    int total;      // reply bytes in so far
};

struct TimedExchange {
    qint64 secondPieceNs = 0;    // when the rest of a split request was written
    std::vector<Arrival> arrivals;
};

// Writes the request (the first `splitAt` bytes, then the rest a little
// later, when splitAt > 0) and times every chunk of the reply.
TimedExchange exchangeTimed(int fd, const QByteArray &request, int splitAt)
{
    TimedExchange out;
    const int first = splitAt > 0 ? splitAt : request.size();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(::write(fd, request.constData(), size_t(first)), first);
    if (first < request.size()) {
        std::this_thread::sleep_for(splitPause);
        out.secondPieceNs = nsSince(start);
        EXPECT_EQ(::write(fd, request.constData() + first, size_t(request.size() - first)), request.size() - first);
    }
    int total = 0;
    const Clock::time_point giveUp = start + std::chrono::seconds(10);
    while (total < replyLength && Clock::now() < giveUp) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char chunk[512];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            total += int(n);
            out.arrivals.push_back({nsSince(start), total});
        }
    }
    return out;
}

TEST(PacedReply, NoByteComesBeforeItsLineTimeAndBytesComeInBursts)
{
    struct Case { const char *name; int baud; bool paced; int turnaroundMs; int splitAt; };
    const Case cases[] = {
        {"19200 baud", 19200, true, 0, 0},
        {"115200 baud", 115200, true, 0, 0},
        {"with turnaround", 115200, true, 20, 0},
        {"request in two pieces", 19200, true, 0, 10},
        {"unpaced with turnaround", 19200, false, 20, 0},
        {"unpaced", 19200, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineSettings line;
        line.baud = c.baud;
        PlcSimulator sim;
        SimServer server(&sim);
        QString slavePath;
        QString error;
        ASSERT_TRUE(server.openPty(&slavePath, &error)) << error.toStdString();
        server.setPacing(line);
        if (!c.paced)
            server.setPacingBaud(0);
        server.setTurnaroundMs(c.turnaroundMs);
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        const int fd = openSlave(slavePath);
        ASSERT_GE(fd, 0);

        const TimedExchange got = exchangeTimed(fd, readR0x10, c.splitAt);
        ::close(fd);
        ASSERT_FALSE(got.arrivals.empty());
        EXPECT_EQ(got.arrivals.back().total, replyLength);
        const qint64 turnaroundNs = qint64(c.turnaroundMs) * 1000000;
        const qint64 lastPiece = readR0x10.size() - c.splitAt;
        for (const Arrival &a : got.arrivals) {
            // From the first byte, and from the second piece: the rest of the
            // request, then the reply up to this chunk, must have crossed the line.
            qint64 earliest = got.secondPieceNs + turnaroundNs;
            if (c.paced)
                earliest = std::max(Pacing::lineNs(readR0x10.size() + a.total, line),
                                    got.secondPieceNs + Pacing::lineNs(lastPiece + a.total, line)) + turnaroundNs;
            EXPECT_GE(a.ns, earliest) << "byte " << a.total;
        }
        const qint64 burst = c.paced ? Pacing::burstChars(line) : replyLength;
        EXPECT_LE(qint64(got.arrivals.size()), (replyLength + burst - 1) / burst);
    }
}

} // namespace
