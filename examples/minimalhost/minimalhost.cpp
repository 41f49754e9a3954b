// A minimal host of the driver: one serial line, a cyclic read of %R1..%R5
// and one write of %R5 = 0x1234. It runs until the write is delivered and
// a read has brought %R5 back from the PLC, then prints %R1..%R5.
//
//   snpx sim --pty                  # prints "pty: /dev/pts/N"
//   minimalhost /dev/pts/N
#include <snpxdriver.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int replyTimeoutMs = 500;
// A reply of unknown length ends after three quiet character times:
// 11 bits each at 19200 baud is 1.7 ms; 5 ms leaves room for the kernel.
constexpr int endOfReplyGapMs = 5;
constexpr int exchangeLimit = 500;
// A line that keeps sending holds the next request back at most this long.
constexpr int quietLimitMs = 4 * replyTimeoutMs;

// 19200 baud, 8 data bits, odd parity, 1 stop bit, raw. A pseudo-terminal
// keeps only part of this (it has no parity); the bytes pass either way.
int openLine(const char *device)
{
    const int fd = open(device, O_RDWR | O_NOCTTY);
    termios mode{};
    if (fd < 0 || tcgetattr(fd, &mode) != 0)
        return -1;
    cfmakeraw(&mode);
    cfsetispeed(&mode, B19200);
    cfsetospeed(&mode, B19200);
    mode.c_cflag |= CS8 | PARENB | PARODD | CLOCAL | CREAD;
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &mode);
    tcflush(fd, TCIOFLUSH);
    return fd;
}

// Up to `expected` bytes within the timeout; with -1, until a quiet gap
// follows the first byte.
QByteArray collect(int fd, int expected)
{
    QByteArray reply;
    int waitedMs = 0;
    while (expected < 0 || reply.size() < expected) {
        const bool gapEnds = expected < 0 && !reply.isEmpty();
        const int waitMs = gapEnds ? endOfReplyGapMs : 10;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, waitMs) <= 0) {
            waitedMs += waitMs;
            if (gapEnds || waitedMs >= replyTimeoutMs)
                break;
            continue;
        }
        char chunk[256];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        reply.append(chunk, static_cast<int>(n));
    }
    return reply;
}

// Reads and discards until nothing has come for quietMs (or quietLimitMs
// have gone by). A reply carries no sequence number: one that comes after
// its timeout would pass for the answer to the next request.
void waitForQuiet(int fd, int quietMs)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(quietLimitMs);
    while (std::chrono::steady_clock::now() < giveUp) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, quietMs) <= 0)
            return;
        char chunk[256];
        if (read(fd, chunk, sizeof chunk) <= 0)
            return;
    }
}

quint16 wordAt(const QByteArray &values, int j)   // a word is two bytes, low byte first
{
    return static_cast<quint16>(static_cast<quint8>(values[2 * j]) | static_cast<quint8>(values[2 * j + 1]) << 8);
}

// %R5 = 0x1234, queued for the PLC.
void queueWrite()
{
    QByteArray value("\x34\x12", 2);
    SetRegisterData(QStringLiteral("%R5"), MemR, QStringLiteral("5"), 1, &value, 1, 0, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: minimalhost DEVICE\n");
        return 2;
    }
    const int fd = openLine(argv[1]);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }

    // The driver keeps this record's address: it must outlive every call.
    static ComInfo info{};
    info.blockSize = 32;       // words per request
    info.defaultStation = 1;
    info.retryLimit = 2;       // failed replies before a request is given up
    info.localDevice = 1;      // requests of this device fill the register image
    info.writeMode = WriteModeQueue; // SetRegisterData sends writes to the PLC
    info.cycleLimit = 1;
    info.hostHandle = 1;
    SetComInfo(&info);         // also asks for an attach

    ReadItem item;             // copied by the call: may go once it returns
    item.memType = MemR;
    item.addressText = QStringLiteral("1");
    item.count = 5;
    QList<ReadItem *> items{&item};
    ReCreatReadVarList(&items);

    queueWrite();

    bool delivered = false;
    bool lineInDoubt = false;   // the last exchange had no good reply: a late one may follow
    for (int n = 0; n < exchangeLimit; ++n) {
        SendFrame *frame = ComCommunication();
        if (!frame) {          // nothing to send now
            usleep(10000);
            continue;
        }
        // DataCom may destroy the frame: take what is needed from it first.
        const bool isWrite = frame->var.direction == DirectionWrite;
        const bool isAttach = info.needAttach == 1;   // while it is set, the frame is the attach
        tcflush(fd, TCIFLUSH);   // nothing that came before the request answers it
        if (lineInDoubt)
            waitForQuiet(fd, replyTimeoutMs);
        if (write(fd, frame->bytes.constData(), frame->sendLength) != frame->sendLength)
            return 1;
        tcdrain(fd);
        QByteArray reply = collect(fd, frame->replyLength);
        const int result = DataCom(&reply, reply.size())->result;
        lineInDoubt = result != ResultGood;
        if (result != ResultGood && result != ResultRetrying) {
            std::printf("result %d\n", result);
            // A request given up takes the queued writes with it (a refused attach does not).
            if (!delivered && result != ResultAttachRejected)
                queueWrite();
        }
        if (result != ResultGood || isAttach)
            continue;
        if (isWrite) {
            delivered = true;
        } else if (delivered) {
            QByteArray values;
            GetRegisterData(0, MemR, QStringLiteral("1"), 0, &values, 5);
            for (int j = 0; j < 5; ++j)
                std::printf("%%R%d = %u\n", j + 1, wordAt(values, j));
            return wordAt(values, 4) == 0x1234 ? 0 : 1;
        }
    }
    std::fprintf(stderr, "minimalhost: no reply from the PLC\n");
    return 1;
}
