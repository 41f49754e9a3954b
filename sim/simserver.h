// Serves a PlcSimulator on a line, on its own thread.
#ifndef SNPXSIM_SIMSERVER_H
#define SNPXSIM_SIMSERVER_H

#include "linesettings.h"
#include "plcsimulator.h"
#include "ramp.h"

#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

class SimServer {
public:
    explicit SimServer(PlcSimulator *simulator);   // not owned; must outlive the server
    // Another PLC on the same bus (not owned; before start()): it hears every request
    // and answers those for its own station (SimOptions::station, byte-sum framing).
    // The first PLC's adapter gives the echo, if any.
    void addStation(PlcSimulator *another);
    ~SimServer();                                  // stops
    SimServer(const SimServer &) = delete;
    SimServer &operator=(const SimServer &) = delete;

    bool openPty(QString *slavePath, QString *error);                 // a new pseudo-terminal; the host opens *slavePath
    bool openPort(const QString &device, const LineSettings &line, QString *error);  // a real serial port
    // Serves a line someone else opened (a client's socket, a pty master); owns it from now on.
    bool adoptLine(int descriptor, QString *error);
    // 0: send at once; else send reply bytes at this speed, in the character
    // format of the line (of openPort, or of setPacing; 8 data bits, odd parity, 1 stop bit by default).
    // A paced reply starts no earlier than the request would have finished
    // arriving, and its bytes go out in bursts, none before its time.
    void setPacingBaud(int baud);
    void setPacing(const LineSettings &line);   // paces at the speed and character format of `line`
    void setTurnaroundMs(int ms);     // the PLC's own time between a request and its reply (default 0)
    void setDelayMs(int ms);          // how long a "delayed" reply is held back (default 2000)
    void setRamps(const QVector<Ramp> &ramps, int tickMs);   // applied on the server thread every tickMs
    bool start(QString *error);       // starts the thread
    void stop();                      // idempotent, joins the thread

    // Any thread. How long since the last byte came (since start() before any).
    int msSinceInput() const;
    // Any thread. How many partial requests a silence on the line has ended so far.
    int partialRequestsDropped() const { return partialsDropped.load(); }
    // The line said end of input (a socket's peer shut its side) and every
    // request read before it has been answered (or its reply could not go).
    bool answeredToEnd() const { return allAnswered.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Config {
        LineSettings line;            // speed and character format of the line
        bool paced = false;
        int turnaroundMs = 0;
        int delayMs = 2000;
        QVector<Ramp> ramps;
        int rampTickMs = 0;
    };
    struct HeldReply {
        Clock::time_point due;
        QByteArray bytes;
    };
    // What the serving loop remembers from one round to the next.
    struct Loop {
        Clock::time_point lastInput = Clock::now();
        bool partialInput = false;
        // When the bytes received so far would have finished arriving, and
        // when the reply sent last would have left, on a line of the pacing
        // speed: a reply starts after both, so that cycle times include both ways.
        Clock::time_point inputDone = Clock::now();
        Clock::time_point lineFree = Clock::now();
        std::vector<HeldReply> held;
        Clock::time_point nextTick = Clock::now();
        bool tickArmed = false;
        bool inputEnded = false;
        // Since when no host has had the pty open; empty while one has.
        std::optional<Clock::time_point> noHostSince;
    };

    void run();
    void serveInput(const Config &cfg, Loop *loop);
    void waitForHost();   // until the pty is opened, or one poll round
    void answer(const Config &cfg, const QByteArray &received, Loop *loop);
    void forgetPartialRequest(const Config &cfg, Loop *loop);
    void sendHeldReplies(const Config &cfg, Loop *loop);
    void tickRamps(const Config &cfg, Loop *loop);
    Config config() const;
    // Sends `bytes` as a reply whose first character begins at `start`; returns when the line is free again.
    Clock::time_point sendReply(const QByteArray &bytes, const Config &cfg, Clock::time_point start);
    bool writeAll(const QByteArray &bytes, const Config &cfg, Clock::time_point start);
    bool sleepUntil(Clock::time_point deadline);
    bool sleepUnlessStopped(int ms);

    PlcSimulator *simulator;
    std::vector<PlcSimulator *> bus;   // every PLC on the line, the first one included
    int fd = -1;
    int wakeFd = -1;                  // stop() signals it to end the loop's wait for input
    bool isSocket = false;            // an adopted client's socket: written with send()
    int hostWatch = -1;               // readable when the pty of openPty is opened; -1 for other lines
    QString ownPtyPath;               // the pty of openPty until its watch is made
    mutable QMutex configMutex;
    Config settings;
    std::atomic<bool> stopping{false};
    std::atomic<Clock::rep> lastInputAt{0};   // Clock ticks
    std::atomic<bool> allAnswered{false};
    std::atomic<int> partialsDropped{0};
    std::thread worker;
};

#endif
