// Serves a PlcSimulator on a TCP port: one client at a time, the next one
// when it hangs up, each served by a SimServer as a pty would be.
#ifndef SNPXSIM_TCPSIMSERVER_H
#define SNPXSIM_TCPSIMSERVER_H

#include "linesettings.h"
#include "plcsimulator.h"
#include "ramp.h"

#include <QtCore/QString>
#include <QtCore/QVector>

#include <atomic>
#include <thread>

class TcpSimServer {
public:
    // How each client's SimServer paces, delays and ramps.
    struct Setup {
        LineSettings pacing;
        int delayMs = 2000;
        QVector<Ramp> ramps;
        int rampTickMs = 0;
    };

    TcpSimServer(PlcSimulator *simulator, const Setup &setup);   // simulator not owned
    ~TcpSimServer();   // stops
    TcpSimServer(const TcpSimServer &) = delete;
    TcpSimServer &operator=(const TcpSimServer &) = delete;

    // Listens on address (IPv4 or IPv6 text) and port; port 0 lets the system choose.
    bool listen(const QString &address, quint16 port, QString *error);
    QString address() const;   // "ADDR:PORT" being listened on
    bool start(QString *error);
    void stop();               // idempotent; hangs up on the client
    int clientsServed() const { return served; }

private:
    void run();
    void serveClient(int client);

    PlcSimulator *simulator;
    const Setup setup;
    int listener = -1;
    QString where;
    std::atomic<bool> stopping{false};
    std::atomic<int> served{0};
    std::thread worker;
};

#endif
