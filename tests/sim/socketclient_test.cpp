// The simulator serving a client's socket when the client goes away in the
// middle of a reply: the rest of the reply cannot go, and the process lives on.
#include "simserver.h"
#include "simtesthelpers.h"

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray attachRequest = hex("1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 79");
constexpr int waitMs = 10000;

// Waits until a byte is there and reads it; false when none came within waitMs.
bool readOneByte(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    char byte = 0;
    return poll(&p, 1, waitMs) > 0 && ::read(fd, &byte, 1) == 1;
}

} // namespace

// A write to a socket whose peer has closed raises SIGPIPE unless it is sent
// without: the paced reply's next burst is such a write, and this process would end.
TEST(SimServerOnSocket, ClientGoneMidReplyDoesNotEndTheProcess)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    PlcSimulator plc;
    SimServer server(&plc);
    QString error;
    ASSERT_TRUE(server.adoptLine(ends[0], &error)) << error.toStdString();
    LineSettings slow;
    slow.baud = 1200;   // a byte every 9 ms: the reply is still going when the client leaves
    server.setPacing(slow);
    ASSERT_TRUE(server.start(&error)) << error.toStdString();

    const int client = ends[1];
    ASSERT_EQ(::write(client, attachRequest.constData(), size_t(attachRequest.size())), attachRequest.size());
    ASSERT_TRUE(readOneByte(client));
    ::close(client);
    // The writes after the close fail; the server ends its reply and stops when asked.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!server.answeredToEnd() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.stop();
    SUCCEED();
}
