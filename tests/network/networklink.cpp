/*
 * Assembles the simulator's side of a network link, on a pty or a TCP port, and the session
 * options that lead to it. A failed ASSERT in a start function marks the test as failed but
 * returns only from that function.
 */
#include "networklink.h"

#include "hostport.h"
#include "serialline.h"

#include <unistd.h>

void NetworkLink::TearDown()
{
    // The servers go before the simulator they serve.
    if (session)
        session->stop();
    tcpServer.reset();
    deviceServer.reset();
    LinkFixture::TearDown();
    // The copy is a descriptor of its own, which the simulator's shutdown does not close.
    if (ptyWatch >= 0)
        ::close(ptyWatch);
    ptyWatch = -1;
}

void NetworkLink::startPlcOnPty(const SimOptions &sim, QString *slave)
{
    plc = std::make_unique<PlcSimulator>(sim);
    server = std::make_unique<SimServer>(plc.get());
    QString error;
    const int master = openPtyMaster(slave, &error);
    ASSERT_GE(master, 0) << error.toStdString();
    // The simulator owns the master; the test watches its settings through a copy.
    ptyWatch = dup(master);
    ASSERT_TRUE(server->adoptLine(master, &error)) << error.toStdString();
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
}

// False without a pty; `mode` is then left unfilled.
bool NetworkLink::ptyMode(struct termios *mode) const { return ptyWatch >= 0 && tcgetattr(ptyWatch, mode) == 0; }

void NetworkLink::startPlcOnTcp(const SimOptions &sim, const TcpSimServer::Setup &setup)
{
    plc = std::make_unique<PlcSimulator>(sim);
    tcpServer = std::make_unique<TcpSimServer>(plc.get(), setup);
    QString error;
    // Port 0 lets the system choose, so tests take the real port from tcpServer->address().
    ASSERT_TRUE(tcpServer->listen(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
    ASSERT_TRUE(tcpServer->start(&error)) << error.toStdString();
}

SessionOptions NetworkLink::overNetwork(LineOptions::Kind kind, const QString &address)
{
    SessionOptions options = fastOptions();
    HostPort where;
    QString error;
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(parseHostPort(address, false, false, &where, &error)) << error.toStdString();
    options.line.kind = kind;
    options.line.host = where.host;
    options.line.port = where.port;
    return options;
}
