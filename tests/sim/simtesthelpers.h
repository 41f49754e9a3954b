// Frame builders and reply checks for the simulator tests, written from the wire layout.
#ifndef SIMTESTHELPERS_H
#define SIMTESTHELPERS_H

#include "plcsimulator.h"

#include <snpxdriver.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

inline QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

inline quint8 testBcc(const QByteArray &bytes, int n)
{
    quint8 r = 0;
    for (int i = 0; i < n; ++i) {
        r ^= quint8(bytes[i]);
        r = quint8((r << 1) | (r >> 7));
    }
    return r;
}

inline quint8 testSum(const QByteArray &bytes)
{
    quint8 s = 0;
    for (char c : bytes)
        s = quint8(s + quint8(c));
    return s;
}

// An X-request with the given fields and its block check.
inline QByteArray xRequest(int code, int selector, int offset, int length, quint8 inline0 = 0,
                           quint8 inline1 = 0, char nextType = 0, int nextLength = 0)
{
    QByteArray f(24, '\0');
    f[0] = 0x1B;
    f[1] = 'X';
    f[10] = char(code);
    f[11] = char(selector);
    f[12] = char(offset & 0xFF);
    f[13] = char((offset >> 8) & 0xFF);
    f[14] = char(length & 0xFF);
    f[15] = char((length >> 8) & 0xFF);
    f[16] = char(inline0);
    f[17] = char(inline1);
    f[18] = 0x17;
    f[19] = nextType;
    f[20] = char(nextLength & 0xFF);
    f[23] = char(testBcc(f, 23));
    return f;
}

inline QByteArray textMessage(const QByteArray &data)
{
    QByteArray f;
    f.append(char(0x1B)).append('T').append(data).append(char(0x17)).append(4, '\0');
    f.append(char(testBcc(f, f.size())));
    return f;
}

inline QByteArray wordsLowFirst(const QVector<quint16> &words)
{
    QByteArray out;
    for (quint16 w : words)
        out.append(char(w & 0xFF)).append(char(w >> 8));
    return out;
}

inline void putBe(QByteArray *f, quint32 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        f->append(char((value >> (8 * i)) & 0xFF));
}

// A byte-sum framed request: hostId0 1, deviceNo 1, station 1, parameters 0.
inline QByteArray sumFrame(int direction, int memType, quint32 address, int count, const QByteArray &data = QByteArray())
{
    QByteArray f;
    f.append('\0').append(char(1)).append(char(direction)).append(char(1)).append(char(1));
    putBe(&f, quint32(memType), 2);
    putBe(&f, address, 4);
    putBe(&f, quint32(count), 2);
    putBe(&f, 0, 4);
    putBe(&f, 0, 4);
    f.append(data);
    f[0] = char((f.size() + 1) & 0xFF);
    f.append(char(testSum(f)));
    return f;
}

// The form every read or write reply has: ESC first, block check of the rest last.
inline ::testing::AssertionResult isReplyForm(const QByteArray &reply, int expectedLength)
{
    if (reply.size() != expectedLength)
        return ::testing::AssertionFailure() << "length " << reply.size() << ", expected " << expectedLength;
    if (quint8(reply[0]) != 0x1B)
        return ::testing::AssertionFailure() << "first byte is not ESC";
    if (testBcc(reply, reply.size() - 1) != quint8(reply[reply.size() - 1]))
        return ::testing::AssertionFailure() << "last byte is not the block check";
    return ::testing::AssertionSuccess();
}

// The host's end of a simulator's pty, raw and non-blocking; -1 when it does not open.
inline int openSlave(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        struct termios mode;
        tcgetattr(fd, &mode);
        cfmakeraw(&mode);
        tcsetattr(fd, TCSANOW, &mode);
    }
    return fd;
}

// Generous: the machine may be loaded; a passing exchange takes milliseconds.
constexpr int replyTimeoutMs = 10000;

// Reads until `count` bytes came or the time is up.
inline QByteArray readBytes(int fd, int count, int timeoutMs = replyTimeoutMs)
{
    QByteArray got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
            char buffer[512];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, int(n));
        }
    }
    return got;
}

// Feeds one request and expects exactly one reply.
inline QByteArray askOne(PlcSimulator &sim, const QByteArray &request)
{
    const QVector<SimReply> replies = sim.feed(request);
    EXPECT_EQ(replies.size(), 1);
    return replies.isEmpty() ? QByteArray() : replies.first().bytes;
}

#endif
