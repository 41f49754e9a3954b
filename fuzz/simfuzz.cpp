// Feeds the simulated PLC whatever arrives on a line, in chunks of any size,
// in both framings and with faults on. Nothing may crash or read past a buffer.
// Half the inputs are recipes for well-formed requests (with a byte here and
// there changed), so that the deeper paths run, not only resynchronisation.
//
// An eighth of the inputs go through the line server instead, on a
// pseudo-terminal: replies paced at a baud rate, delayed replies held back,
// and a silence after a partial request that makes the PLC start afresh.
// What the host reads must be exactly the replies an unserved simulator
// gives for the same bytes: each whole, none twice, none made up, the held
// ones later but not lost. Under libFuzzer the line is unpaced and has no
// silence to wait out, so that a run tries hundreds of inputs a second; the
// replays, in every build's tests, keep both.
#include "plcsimulator.h"
#include "simserver.h"

#include "bcc.h"
#include "sumframe.h"

#include <QtCore/QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Set by libFuzzer's start-up hook, which the replayer does not call.
bool unpacedLine = false;

constexpr quint8 kSelectors[] = {0x10, 0x12, 0x16, 0x38, 0x14, 0x1E, 0x18, 0x1A, 0x1C, 0x0A, 0x0C, 0x08,
                                 0x46, 0x48, 0x4C, 0x56, 0x4A, 0x54, 0x4E, 0x50, 0x52, 0x00, 0x99};

QByteArray withBcc(QByteArray message)
{
    message.append(char(computeBcc(message.constData(), message.size())));
    return message;
}

// Eight recipe bytes make one request.
QByteArray requestFrom(const uint8_t *r, bool sumFraming)
{
    if (sumFraming) {
        PlcVar v;
        v.direction = r[0] & 1;
        v.memType = r[1] % 13;
        v.address = r[2] | (r[3] << 8);
        v.count = r[4] % 130;
        v.data = QByteArray(int(r[5] % 40), char(r[6]));
        return encodeSumFrame(v, v.direction ? v.data : QByteArray());
    }
    QByteArray x(23, '\0');
    x[0] = 0x1B;
    x[1] = 'X';
    x[10] = char(r[0] % 3);
    x[11] = char(kSelectors[r[1] % sizeof kSelectors]);
    x[12] = char(r[2]);
    x[13] = char(r[3] & 0x7F);
    const int count = r[4] % 130;
    x[14] = char(count);
    x[16] = char(r[5]);
    x[18] = 0x17;
    QByteArray out;
    if (r[6] & 1) { // announce and send a text buffer
        x[19] = 'T';
        x[20] = char(2 * count + 8);
        QByteArray text;
        text.append(char(0x1B)).append('T').append(QByteArray(2 * count, char(r[7])));
        text.append(char(0x17)).append(QByteArray(4, '\0'));
        out = withBcc(x) + withBcc(text);
    } else {
        out = withBcc(x);
    }
    if (r[7] % 8 == 0) // now and then one byte off
        out[r[6] % out.size()] = char(out[r[6] % out.size()] ^ 0x20);
    return out;
}

int openSlave(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct termios mode;
    tcgetattr(fd, &mode);
    cfmakeraw(&mode);
    tcsetattr(fd, TCSANOW, &mode);
    return fd;
}

// How long the line server may take for what it does at once; the waits end as soon as it did.
constexpr qint64 generousMs = 30000;

void lineFault(const char *what)
{
    std::fprintf(stderr, "line server: %s\n", what);
    std::abort();
}

// Whether received[at..] is the unused replies in an order the server may send them.
bool matchReplies(const QByteArray &received, int at, const QVector<SimReply> &expected, QVector<bool> &used)
{
    if (at == received.size())
        return true;
    for (int i = 0; i < expected.size(); ++i) {
        if (used[i])
            continue;
        if (received.mid(at, expected[i].bytes.size()) == expected[i].bytes) {
            used[i] = true;
            if (matchReplies(received, at + expected[i].bytes.size(), expected, used))
                return true;
            used[i] = false;
        }
        if (!expected[i].delayed)
            return false; // nothing after a reply sent at once can come before it
    }
    return false;
}

// `garbage` ends in a partial request; the silence after it must make the
// PLC drop it.
void serveOnLine(const SimOptions &options, const QByteArray &garbage, const QByteArray &requests, int pacingBaud,
                 int delayMs)
{
    PlcSimulator reference(options);
    reference.feed(garbage);
    reference.resetInput();
    QVector<SimReply> expected = reference.feed(requests);
    int heldCount = 0;
    for (const SimReply &r : expected)
        heldCount += r.delayed;

    PlcSimulator served(options);
    SimServer server(&served);
    QString slavePath, error;
    if (!server.openPty(&slavePath, &error))
        return; // no pseudo-terminals here: nothing to judge
    server.setPacingBaud(pacingBaud);
    server.setDelayMs(delayMs);
    const int fd = openSlave(slavePath);
    if (fd < 0 || !server.start(&error)) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    auto writeAll = [fd](const QByteArray &bytes) {
        for (int sent = 0; sent < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + sent, size_t(bytes.size() - sent));
            if (n > 0)
                sent += int(n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    QByteArray wanted;
    for (const SimReply &r : expected)
        wanted += r.bytes;
    QElapsedTimer clock;
    clock.start();
    if (!garbage.isEmpty()) {
        // The requests go once the server has let the silence end the partial one: on a
        // busy machine it may read the garbage late, and a fixed pause would then be too short.
        writeAll(garbage);
        while (server.partialRequestsDropped() == 0 && clock.elapsed() < generousMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (server.partialRequestsDropped() == 0)
            lineFault("a partial request the silence did not end");
    }
    writeAll(requests);

    // Read until every reply came, or well past the pacing and the hold: a paced reply
    // goes out in many bursts, and on a busy machine each may start late.
    const qint64 pacedMs = pacingBaud > 0 ? qint64(wanted.size() + requests.size()) * 11000 / pacingBaud : 0;
    const qint64 deadlineMs = generousMs + pacedMs + (heldCount ? delayMs : 0);
    QByteArray received;
    clock.restart();
    while (received.size() < wanted.size() && clock.elapsed() < deadlineMs) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char chunk[4096];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0)
                received.append(chunk, int(n));
        }
    }
    // Anything more would be a reply made up or sent twice. Unpaced, the
    // server has sent all it had by the time the last reply came.
    const int quietMs = unpacedLine ? 1 : 5;
    std::this_thread::sleep_for(std::chrono::milliseconds(heldCount ? delayMs + quietMs : quietMs));
    char extra[256];
    const ssize_t more = ::read(fd, extra, sizeof extra);
    server.stop();
    ::close(fd);
    if (more > 0)
        lineFault("bytes the simulator never gave");

    // What came must be the replies given: those sent at once in order, each
    // held one anywhere after every reply sent at once before it.
    QVector<bool> used(expected.size(), false);
    if (!matchReplies(received, 0, expected, used))
        lineFault("a reply that is not whole or not in its place");
    if (received.size() != wanted.size())
        lineFault("replies lost on the line");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    unpacedLine = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    SimOptions options;
    options.sumFraming = data[0] & 1;
    options.seed = data[0];
    if (data[0] & 2)
        options.faults.drop = options.faults.corrupt = options.faults.truncate = options.faults.append = 0.2;
    QByteArray line;
    if (data[0] & 4) {
        for (size_t at = 2; at + 8 <= size; at += 8)
            line += requestFrom(data + at, options.sumFraming);
    } else {
        line = QByteArray(reinterpret_cast<const char *>(data + 2), int(size - 2));
    }
    if ((data[0] & 0x38) == 0x38 && (data[0] & 4)) {
        // Well-formed requests on the line server; the "delay" fault on too.
        if (data[0] & 2)
            options.faults.delay = 0.2;
        static const int bauds[] = {0, 115200, 230400, 1000000};
        const QByteArray garbage = (data[1] & 0x80) && !unpacedLine ? line.left(1 + data[1] % 7) : QByteArray();
        const int baud = unpacedLine ? 0 : bauds[(data[1] >> 4) & 3];
        const int delayMs = 1 + (data[1] & (unpacedLine ? 1 : 7));
        serveOnLine(options, garbage, line.left(512), baud, delayMs);
        return 0;
    }
    PlcSimulator simulator(options);
    const int chunk = 1 + data[1] % 64;
    for (int at = 0; at < line.size(); at += chunk) {
        for (const SimReply &reply : simulator.feed(line.mid(at, chunk)))
            if (reply.bytes.isEmpty())
                __builtin_trap(); // a reply the server is told to send has bytes
    }
    return 0;
}
