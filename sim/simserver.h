// Serves a PlcSimulator on a line, on its own thread.
#ifndef SNPXSIM_SIMSERVER_H
#define SNPXSIM_SIMSERVER_H

#include "plcsimulator.h"
#include "ramp.h"

#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <atomic>
#include <thread>

struct LineSettings { int baud = 19200; char parity = 'O'; int dataBits = 8; int stopBits = 1; };  // parity 'N','E','O'

class SimServer {
public:
    explicit SimServer(PlcSimulator *simulator);   // not owned; must outlive the server
    ~SimServer();                                  // stops
    SimServer(const SimServer &) = delete;
    SimServer &operator=(const SimServer &) = delete;

    bool openPty(QString *slavePath, QString *error);                 // a new pseudo-terminal; the host opens *slavePath
    bool openPort(const QString &device, const LineSettings &line, QString *error);  // a real serial port
    void setPacingBaud(int baud);     // 0: send at once; else send reply bytes at the line's speed, 11 bits per byte
    void setDelayMs(int ms);          // how long a "delayed" reply is held back (default 2000)
    void setRamps(const QVector<Ramp> &ramps, int tickMs);   // applied on the server thread every tickMs
    bool start(QString *error);       // starts the thread
    void stop();                      // idempotent, joins the thread

private:
    struct Config { int pacingBaud = 0; int delayMs = 2000; QVector<Ramp> ramps; int rampTickMs = 0; };

    void run();
    Config config() const;
    bool writeAll(const QByteArray &bytes, int pacingBaud);
    bool sleepUnlessStopped(int ms);

    PlcSimulator *simulator;
    int fd = -1;
    int lineBaud = 19200;       // for the silence that ends a partial request
    mutable QMutex configMutex;
    Config settings;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

#endif
