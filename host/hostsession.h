// One link driven by the host: the driver's link record, the screen-side
// calls (read list, writes, register reads) and the communication cycle,
// which runs on its own thread and owns the serial port.
#ifndef SNPXHOST_HOSTSESSION_H
#define SNPXHOST_HOSTSESSION_H

#include "driverlibrary.h"
#include "sessionoptions.h"
#include "sessionstats.h"

#include "areaaddress.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QVector>
#include <QtCore/QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class PortLine;

// What one exchange was, for tracing and for tests.
struct ExchangeRecord {
    QByteArray sent;
    QByteArray received;
    PlcVar var;            // the request copy of the frame
    bool attach = false;
    int result = -1;       // result code of the record DataCom returned
};

class HostSession {
public:
    using ExchangeObserver = std::function<void(const ExchangeRecord &)>;

    // The driver library must stay loaded while the session exists.
    HostSession(const DriverApi &api, const SessionOptions &options);
    ~HostSession();
    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    // Hands the link record to the driver (which then wants an attach) and
    // registers the notification callback. Call once, before anything else.
    void configure();

    // Screen side; any thread but the communication thread.
    int setReadList(const QVector<AreaRange> &reads);      // blocks in the plan
    int queueWrite(const AreaAssignment &write);           // SetRegisterData's result
    QVector<quint16> readValues(const AreaRange &range) const;

    // Called on the communication thread after every exchange; set before start().
    void setExchangeObserver(ExchangeObserver observer);

    // Opens the port on the communication thread and starts the cycle. False,
    // with *error, when the port does not open; nothing is sent then.
    bool start(QString *error);
    void stop();           // idempotent; ends after the exchange in flight
    bool isRunning() const;
    QString fatalError() const;   // why the cycle stopped by itself

    // Waits until more than `seen` read cycles are complete, the cycle
    // stops, or timeoutMs passes. Returns the count of completed cycles.
    quint64 waitForCycle(quint64 seen, int timeoutMs) const;
    SessionStats stats() const;
    const SessionOptions &options() const { return settings; }

private:
    void run();
    void runExchange(PortLine &line, SendFrame *frame);
    void noteCycleProgress(const ExchangeRecord &record);
    void completeCycle();
    void traceLine(char direction, const QByteArray &bytes, const QString &note);
    bool pause(int ms);    // false when stop was requested meanwhile

    const DriverApi api;
    const SessionOptions settings;
    ComInfo comInfo;
    bool configured = false;
    QList<ReadItem *> itemPointers;
    QVector<ReadItem> items;
    ExchangeObserver observer;

    std::unique_ptr<QThread> thread;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{false};
    std::atomic<int> planBlocks{0};
    std::atomic<int> planGeneration{0};

    // Communication thread only.
    int seenGeneration = -1;
    QSet<QString> blocksAnswered;
    QElapsedTimer clock;
    double cycleStartMs = 0;
    quint64 cycleStartBytes = 0;

    mutable QMutex mutex;              // guards everything below
    mutable QWaitCondition changed;
    SessionStats figures;
    bool openDone = false;
    bool openOk = false;
    QString openError;
    QString fatal;
};

#endif
