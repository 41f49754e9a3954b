/*
 * Times request and reply exchanges between the calling thread and a responder thread over a raw
 * pseudo-terminal, using blocking reads and writes. runFloor gets the pair from openRawPty, and
 * both threads move whole messages through readExactly and writeExactly. A message's length is its
 * sole framing, so the two sides must work with the same two sizes.
 */
#include "floorline.h"

#include <cerrno>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

bool readExactly(int fd, char *into, int n)
{
    int got = 0;
    while (got < n) {
        // A terminal may hand over a message in pieces, so the count already in moves both the
        // target and the remaining size.
        const ssize_t r = read(fd, into + got, size_t(n - got));
        if (r > 0)
            got += int(r);
        else if (r < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

bool writeExactly(int fd, const char *from, int n)
{
    int put = 0;
    while (put < n) {
        const ssize_t w = write(fd, from + put, size_t(n - put));
        if (w > 0)
            put += int(w);
        else if (w < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

bool openRawPty(int *responder, int *device)
{
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(responder, device, nullptr, &raw, nullptr) != 0)
        return false;
    termios mode{};
    if (tcgetattr(*responder, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(*responder, TCSANOW, &mode);
    }
    return true;
}

bool runFloor(const char *kind, int transactions, int requestBytes, int replyBytes, Span *out)
{
    int responder = -1;
    int device = -1;
    if (!openRawPty(&responder, &device))
        return false;
    std::thread peer([=] {
        std::vector<char> request(static_cast<size_t>(requestBytes));
        const std::vector<char> reply(size_t(replyBytes), '\x5A');
        // Ends when the master closes its end (read fails with EIO).
        while (readExactly(responder, request.data(), requestBytes)
               && writeExactly(responder, reply.data(), replyBytes)) {
        }
    });
    const std::vector<char> request(size_t(requestBytes), '\x33');
    std::vector<char> reply(static_cast<size_t>(replyBytes));
    MasterClock clock(kind);
    clock.begin();
    int done = 0;
    while (done < transactions && writeExactly(device, request.data(), requestBytes)
           && readExactly(device, reply.data(), replyBytes))
        ++done;
    *out = clock.end(done);
    // The order matters: closing the device end releases the peer from its blocked read, and a
    // join before it would wait for ever. The responder end stays open until the thread using it
    // has gone.
    close(device);
    peer.join();
    close(responder);
    return done == transactions;
}
