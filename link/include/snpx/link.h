// One PLC link as a Qt object: it owns its own copy of the driver and one
// line, and runs the communication cycle on a thread of its own. Several
// links live side by side in one process and share nothing.
//
// Threads. A Link belongs to the thread it was made in (its owner thread),
// which must run an event loop: every signal is emitted there, in order.
// - Owner thread only: the setters, open(), close() and destruction.
// - Any thread: setVariables(), variables(), write(), readOnce(), values(),
//   state(), errorString(), figures().
// Nothing of the host runs on the link's communication thread.
#ifndef SNPX_LINK_H
#define SNPX_LINK_H

#include "snpx/linktypes.h"

#include <QtCore/QObject>

#include <memory>

namespace snpx {

class SNPX_LINK_EXPORT Link : public QObject {
    Q_OBJECT
public:
    enum class State {
        Closed,      // not opened, or closed
        Opening,     // the line is being opened
        Attaching,   // the link is being set up with the PLC
        Polling,     // requests and replies
        Closing,
        Failed,      // the driver did not load, or the line did not open or failed; see errorString()
        Reconnecting, // setReconnect(true): the line failed while polling and is being opened again
    };
    Q_ENUM(State)

    explicit Link(QObject *parent = nullptr);
    ~Link() override;   // closes the link, without a signal

    // Settings, read by the next open(): owner thread.
    // The driver library to copy; default: libsnpxdriver.so beside this library.
    void setDriverPath(const QString &path);
    void setLine(const LineConfig &line);
    void setStation(int station);            // default 1
    void setFraming(Framing framing);        // default Framing::Standard
    void setBlockSize(int words);            // words per read or write request; default 32
    void setReplyTimeout(int ms);            // 0 (default): from the line's speed
    void setRetryLimit(int retries);         // sends again after a failed reply; default 2
    void setInterval(int ms);                // period of a read cycle; 0 (default): back to back
    // A line that fails while polling is opened again, with a growing pause, until it
    // opens or the link closes; values stay as last read meanwhile. Default false: the
    // link fails. The first open must succeed either way.
    void setReconnect(bool on);

    // Owner thread. Loads a private copy of the driver and opens the line; returns once
    // the line has opened (true) or not (false, with errorString()). True at once when open.
    bool open();
    // Owner thread. Idempotent. The exchange in flight is cut short; writes still
    // pending end NotSent, one-shot reads still pending fail; the copy of the driver
    // is unloaded and removed.
    void close();

    // Any thread. The ranges to poll; while open, the read plan changes at once.
    void setVariables(const QVector<Range> &ranges);
    QVector<Range> variables() const;
    // Any thread. Queues a write of `values` from `start` on (bits: 0 or 1 each).
    // Returns its id (above 0); writeFinished() tells how it ended, Refused at once
    // when the link is closed or the write lies outside its area.
    int write(Area area, int start, const QVector<quint16> &values);
    int write(Area area, int start, quint16 value) { return write(area, start, QVector<quint16>{value}); }
    // Any thread. Reads `range` once, ahead of the polled ranges; returns its id
    // (above 0), and readFinished() brings the values or why not.
    int readOnce(const Range &range);
    // Any thread. The latest values of `range` as the link last read them (zeros
    // before the first reply); empty while closed.
    QVector<quint16> values(const Range &range) const;
    State state() const;
    QString errorString() const;
    Figures figures() const;

signals:
    void stateChanged(snpx::Link::State state);
    // After a completed read cycle: the polled ranges whose values changed in it
    // (every range after the first cycle).
    void valuesChanged(const QVector<snpx::RangeValues> &changed);
    void writeFinished(const snpx::WriteResult &result);
    void readFinished(const snpx::ReadResult &result);
    // After each completed read cycle, and once more when the link closes or fails.
    void figuresChanged(const snpx::Figures &figures);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// "closed", "opening", "attaching", "polling", "closing", "failed", "reconnecting".
SNPX_LINK_EXPORT QString stateName(Link::State state);

} // namespace snpx

#endif
