// One link driven by the host: the driver's link record, the screen-side
// calls (read list, writes, register reads) and the communication cycle,
// which runs on its own thread and owns the line.
#ifndef SNPXHOST_HOSTSESSION_H
#define SNPXHOST_HOSTSESSION_H

#include "driverlibrary.h"
#include "driverrecords.h"
#include "exchangerecord.h"
#include "sessionoptions.h"
#include "sessionstats.h"
#include "stationimage.h"
#include "writeledger.h"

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
class Line;

// Where a session is. Opening to Stopping are the running states; Stopped
// and Failed are where a run ends.
enum class SessionState {
    Idle,        // not started
    Opening,     // the line is being opened
    Attaching,   // an attach is on its way or wanted
    Polling,     // requests and replies
    Reconnecting, // the line failed while polling: it is being reopened (--reconnect)
    Stopping,    // asked to stop: the exchange in flight is abandoned
    Stopped,
    Failed,      // the line did not open, or failed for good
};

// "idle", "opening", "attaching", "polling", "reconnecting", "stopping", "stopped", "failed".
QString stateName(SessionState state);

// A read block answered in the current cycle, as the driver named it.
struct AnsweredBlock {
    int memType = 0;
    int address = 0;
    int count = 0;
};
inline bool operator==(const AnsweredBlock &a, const AnsweredBlock &b)
{
    return a.memType == b.memType && a.address == b.address && a.count == b.count;
}
inline uint qHash(const AnsweredBlock &b, uint seed = 0)
{
    const quint64 where = (static_cast<quint64>(static_cast<quint32>(b.address)) << 32) | static_cast<quint32>(b.count);
    return qHash(where, seed) ^ qHash(b.memType, seed);
}

// One PLC of a bus and the variables read from it each cycle.
struct StationReads {
    int station = 1;
    QVector<AreaRange> reads;
};

class HostSession {
public:
    using ExchangeObserver = std::function<void(const ExchangeRecord &)>;
    using RunObserver = std::function<void()>;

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
    // SetRegisterData's result: the size of the driver's write queue, 0 refused.
    // `text` names the write in its outcome line; its requests carry its ledger tag,
    // given in *tag when asked for. On a bus of several (SessionOptions::multiStation)
    // it goes to `station`.
    int queueWrite(const AreaAssignment &write, const QString &text = QString(), int station = -1, int *tag = nullptr);
    QVector<quint16> readValues(const AreaRange &range) const;

    // A bus of several (SessionOptions::multiStation), before start(): the stations and
    // their variables. A read cycle asks each station for all of its variables once.
    void setBusReads(const QVector<StationReads> &bus);
    // `range` of `station` as last read; empty while some of it never came.
    QVector<quint16> readStationValues(int station, const AreaRange &range) const;

    // Called on the communication thread after every exchange (the one a stop
    // abandons too), after the figures and the write ledger have counted it;
    // set before start().
    void setExchangeObserver(ExchangeObserver observer);
    // On the communication thread, with no lock held; set before start(). After
    // each completed read cycle, before the pause the interval leaves:
    void setCycleObserver(RunObserver observer);
    // Once the cycle has ended by itself or by stop(), as the last thing the thread does:
    void setEndObserver(RunObserver observer);

    // Opens the line on the communication thread and starts the cycle. False,
    // with *error, when the line does not open; nothing is sent then.
    bool start(QString *error);
    // Idempotent. The exchange in flight is abandoned (the line's wait is cut short);
    // writes still pending are reported as not sent for `cause`.
    void stop(StopCause cause = StopCause::Signal);
    SessionState state() const;
    bool isRunning() const;       // in one of the running states
    QString fatalError() const;   // why the cycle stopped by itself

    // Waits until more than `seen` read cycles are complete, the cycle
    // stops, or timeoutMs passes. Returns the count of completed cycles.
    quint64 waitForCycle(quint64 seen, int timeoutMs) const;
    // Waits until the run has ended by itself or by stop() (Stopped or Failed),
    // or timeoutMs passes. True when no run is under way then.
    bool waitUntilStopped(int timeoutMs) const;
    SessionStats stats() const;
    WriteLedger writes() const;
    // After the run: the driver was attached (or the link needs none) and had
    // answered at least once, with the line still working.
    bool linkUp() const;
    const SessionOptions &options() const { return settings; }

private:
    void run();
    bool openLine(Line &line);
    bool serveNext(Line &line);
    // The line failed for `why`: closes it and opens it again with a back-off
    // (hostsessionreopen.cpp). False when the run stopped first.
    bool reopenLine(Line &line, const QString &why);
    ExchangeRecord exchange(Line &line, SendFrame *frame);
    // The reply into *record, after taking back the echo on a line that hears itself;
    // false after a bad echo (no reply is then taken).
    bool takeReply(Line &line, int timeoutMs, ExchangeRecord *record);
    // Before a request: stale bytes out, and a quiet wait when one is due.
    void quietenLine(Line &line, int timeoutMs, ExchangeRecord *record);
    // After a reply: one that began too early is stale; one of the expected length
    // takes the bytes that follow it within the end-of-reply gap.
    void checkReplyTiming(Line &line, ExchangeRecord *record);
    void observe(const ExchangeRecord &record);
    void noteCycleProgress(const ExchangeRecord &record);
    // A bus of several (hostsessionbus.cpp): the values and give-ups of each station, and
    // the cycle, which ends when the driver has nothing queued any more.
    void noteStationReply(const ExchangeRecord &record);
    bool serveBusIdle();
    void queueBusRound();
    void completeCycle();
    void endCycle();       // completeCycle, then what --interval leaves of the period
    void stopWhenDoneLocked();   // --cycles reached and every write ended; `mutex` held
    // True, with the session failed, when the attempt limit is reached.
    bool attemptsSpent(bool attachDue);
    bool pause(int ms);    // false when stop was requested meanwhile
    double nowMs() const;
    // Moves to `next` unless a stop is under way (only Stopped or Failed
    // follow Stopping). `mutex` held.
    void enterStateLocked(SessionState next);
    void enterState(SessionState next);
    void fail(const QString &why);
    bool stopWanted() const;

    const DriverApi api;
    const SessionOptions settings;
    ReadList readList;
    ExchangeObserver observer;
    RunObserver cycleObserver;
    RunObserver endObserver;
    ComInfo *link = nullptr;           // the installed record: its counters tell when a request is done

    std::unique_ptr<QThread> thread;
    std::atomic<int> planBlocks{0};
    std::atomic<int> planGeneration{0};

    // Communication thread only.
    int seenGeneration = -1;
    QSet<AnsweredBlock> blocksAnswered;
    QElapsedTimer clock;
    double cycleStartMs = 0;
    quint64 cycleStartBytes = 0;
    int quietDueMs = 0;                // the quiet wait the next request needs, 0 none
    bool restartCycleClock = false;    // the first quiet wait does not count in a cycle
    QVector<StationReads> busReads;    // set before start
    bool busRoundOut = false;          // a bus cycle's reads are queued
    QSet<int> busGaveUp;               // stations with a request given up in this cycle

    mutable QMutex mutex;              // guards everything below
    mutable QWaitCondition changed;
    SessionState current = SessionState::Idle;
    SessionStats figures;
    WriteLedger ledger;
    StationImage stationValues;
    QString fatal;
    Line *activeLine = nullptr;        // to cut its waits short from stop()
    bool upAtEnd = false;
};

#endif
