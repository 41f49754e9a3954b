// Loopback peers for the network tests: a scripted device server and a
// real ser2net started on a configuration the test writes. Everything listens on 127.0.0.1 only and ends by itself.
#ifndef NETWORK_NETWORKHELPERS_H
#define NETWORK_NETWORKHELPERS_H

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// A port on 127.0.0.1 that nothing listens on (just now).
quint16 freeLoopbackPort();

// Accepts one client (or `clients`, one after another) on 127.0.0.1 and
// runs `script` on each socket on a thread of its own; the socket is closed
// when the script returns.
class ScriptedServer {
public:
    using Script = std::function<void(int fd)>;
    explicit ScriptedServer(Script script, int clients = 1);
    ~ScriptedServer();   // waits for the script
    void wait();         // for the script to end
    quint16 port() const { return listenPort; }

    // For scripts: what arrives until `quietMs` pass without a byte (at most totalMs).
    static QByteArray readQuiet(int fd, int quietMs, int totalMs = 3000);
    // Reads until `count` bytes came or timeoutMs passed.
    static QByteArray readCount(int fd, int count, int timeoutMs = 3000);
    static void writeAll(int fd, const QByteArray &bytes);
    // Sends `pattern` over and over without pause until the client goes or
    // totalMs pass; what the client sends meanwhile is read and dropped.
    static void flood(int fd, const QByteArray &pattern, int totalMs = 10000);

private:
    int listener = -1;
    quint16 listenPort = 0;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

// ser2net in front of a serial device (a pty slave), in raw or telnet mode.
class Ser2net {
public:
    enum class Mode { Raw, Telnet, Rfc2217 };
    // Starts it and waits until it takes connections; check running().
    Ser2net(Mode mode, const QString &device, const QString &portSettings = QStringLiteral("19200o81"));
    ~Ser2net();   // kills it
    bool running() const { return up; }
    QString failure() const { return why; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(listenPort); }
    void kill();
    // After kill(): the same server again, on the same port (a device server's restart).
    bool restart();

private:
    bool launch();
    bool waitUntilListening();

    QTemporaryDir dir;
    QProcess process;
    quint16 listenPort = 0;
    QString program;
    QStringList arguments;
    bool up = false;
    QString why;
};

#endif
