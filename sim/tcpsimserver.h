// Serves a PlcSimulator on a TCP port: one client at a time, the next one
// when it hangs up (or, should another be waiting, once nothing has come
// from it for Setup::idleMs), each served by a SimServer as a pty would be.
// A client that shuts its side down still gets the replies to what it sent.
#ifndef SNPXSIM_TCPSIMSERVER_H
#define SNPXSIM_TCPSIMSERVER_H

#include "linesettings.h"
#include "plcsimulator.h"
#include "ramp.h"

#include <QtCore/QString>
#include <QtCore/QVector>

#include <atomic>

class SimServer;
#include <thread>

class TcpSimServer {
public:
    // How each client's SimServer paces, delays and ramps.
    struct Setup {
        LineSettings pacing;
        bool paced = true;    // false: replies at once, whatever the line speed
        int turnaroundMs = 0;
        int delayMs = 2000;
        QVector<Ramp> ramps;
        int rampTickMs = 0;
        int idleMs = 10000;   // a silent client makes way for a waiting one after this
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
    int clientsDropped() const { return dropped; }   // idle, for a waiting one

private:
    void run();
    void serveClient(int client);
    bool clientWaiting() const;
    // After the client shut its side: until every reply is out, the client is gone, or a bound.
    void answerToEnd(int client, const SimServer &server) const;

    PlcSimulator *simulator;
    const Setup setup;
    int listener = -1;
    QString where;
    std::atomic<bool> stopping{false};
    std::atomic<int> served{0};
    std::atomic<int> dropped{0};
    std::thread worker;
};

#endif
