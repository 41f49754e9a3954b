// A live link over the network for the tests: the simulated PLC on a pty
// behind a real ser2net, or on a TCP port of its own, and a host session
// on the network line in front.
#ifndef NETWORK_NETWORKLINK_H
#define NETWORK_NETWORKLINK_H

#include "linkfixture.h"
#include "networkhelpers.h"
#include "tcpsimserver.h"

#include <termios.h>

class NetworkLink : public LinkFixture {
protected:
    void TearDown() override;

    // The simulator on a new pty; *slave is its device for ser2net.
    void startPlcOnPty(const SimOptions &sim, QString *slave);
    // The pty's settings as the simulator's end sees them.
    bool ptyMode(struct termios *mode) const;
    // The simulator on 127.0.0.1, any port.
    void startPlcOnTcp(const SimOptions &sim, const TcpSimServer::Setup &setup = TcpSimServer::Setup());
    // A session on the given kind of network line to `address` ("HOST:PORT").
    static SessionOptions overNetwork(LineOptions::Kind kind, const QString &address);

    std::unique_ptr<Ser2net> deviceServer;
    std::unique_ptr<TcpSimServer> tcpServer;

private:
    int ptyWatch = -1;
};

#endif
