// The host's end of a PLC line, whatever carries it. The session drives a
// line through this interface alone and gets one from makeLine(); each
// backend keeps its own options and says itself when a reply has ended.
// A line lives on the communication thread: that thread creates, uses and
// destroys it.
#ifndef SNPXHOST_LINE_H
#define SNPXHOST_LINE_H

#include "lineerror.h"
#include "lineoptions.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <atomic>
#include <memory>

class Line {
public:
    virtual ~Line() = default;

    // False with *error (its kind and its text) when the line does not open.
    virtual bool open(LineError *error) = 0;
    virtual void close() = 0;

    // Throws away whatever arrived outside an exchange (late or surplus
    // replies) so it cannot be taken for the next reply. Returns the count.
    virtual int discardInput() = 0;
    // Sends `bytes` and waits until they have left. `budgetMs` is what the
    // caller allows on top of the time the bytes themselves take on this line.
    virtual bool transmit(const QByteArray &bytes, int budgetMs, LineError *error) = 0;
    // Collects one reply. With replyLength >= 0: until that many bytes have
    // come (bytes that follow are left for discardInput to count), or until
    // timeoutMs passes. With -1: until the gap after the first byte.
    // *firstByteMs, when given, is when the first byte came (ms after the
    // call), or -1 when none did.
    virtual QByteArray collect(int replyLength, int timeoutMs, int *firstByteMs = nullptr) = 0;
    // The streaming read of a line watcher (the tap, the sniffer): whatever
    // has arrived, at once, waiting at most waitMs for a first byte (0: only
    // what is there). Unlike collect it knows nothing of replies.
    virtual QByteArray receive(int waitMs) = 0;

    // The quiet after which a reply counts as ended: a property of the
    // backend (a few character times on a serial line).
    virtual int endOfReplyGapMs() const = 0;
    // Failed once the line has failed for good (device gone, hang-up, a
    // babbling peer), and NotOpen while it is not open.
    virtual LineError fatalError() const = 0;

    // Any thread: a transmit or collect under way returns soon, and every later
    // one at once. A backend looks at interrupted() at least every
    // interruptCheckMs while it waits.
    void interrupt() { stopAsked.store(true); }
    bool interrupted() const { return stopAsked.load(); }
    static constexpr int interruptCheckMs = 20;

private:
    std::atomic<bool> stopAsked{false};
};

// The backend for the line `options` describes. Every session gets its line
// here; nothing else names a backend.
std::unique_ptr<Line> makeLine(const LineOptions &options);

#endif
