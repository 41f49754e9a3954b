// How each --write ended, from the records the driver returns: delivered, given
// up with its code, purged by another request's give-up, not sent when the run
// stopped first, or unknown when its request had gone out without a reply. A write goes to the driver in pieces (one request per bit, block-
// size words per request); each piece carries the write's tag in hostId1.
#ifndef SNPXHOST_WRITELEDGER_H
#define SNPXHOST_WRITELEDGER_H

#include "exchangerecord.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

enum class WriteEnd { Pending, Delivered, GivenUp, Purged, NotSent };

// Why writes still pending at the end did not go out.
enum class StopCause { Signal, TimeLimit, LineFailed };

struct WriteEntry {
    QString text;              // as the user wrote it, "%R5=0x1234"
    int station = -1;          // on a bus of several: the PLC it is for; -1 the link's one PLC
    int pieces = 0;            // requests the driver queued for it
    int delivered = 0;         // of those, confirmed by the PLC
    WriteEnd end = WriteEnd::Pending;
    int result = -1;           // the give-up code
    ExchangeOutcome why = ExchangeOutcome::NoReply;   // the last failure before the give-up
    bool inFlight = false;     // its frame was on the line when the run stopped
    // A frame of it went out and got no good reply since its last delivered
    // request: the PLC may have it. Set from that exchange's outcome.
    bool unanswered = false;
    ExchangeOutcome unansweredWhy = ExchangeOutcome::NoReply;
    StopCause cause = StopCause::Signal;
};

class WriteLedger {
public:
    // Adds a write of `pieces` requests (for `station` on a bus of several, else -1); returns
    // its tag (1, 2, ...), the hostId1 its requests carry.
    int add(const QString &text, int pieces, int station = -1);
    // Reads one exchange: a finished write piece, a give-up (which purges the queued writes
    // of the link, or on a bus those of the station given up).
    void note(const ExchangeRecord &record);
    // The run ended: what is still pending was not sent.
    void stop(StopCause cause);

    bool isEmpty() const { return entries.isEmpty(); }
    bool allEnded() const;
    bool allDelivered() const;
    // One line per write: "write %R5=0x1234: delivered".
    QStringList report() const;
    const QVector<WriteEntry> &writes() const { return entries; }

private:
    WriteEntry *byTag(int tag);
    QVector<WriteEntry> entries;
};

// How the write ended, "delivered", "given up (result 41, no reply)", ...
QString writeEndText(const WriteEntry &write);

// Requests the driver cuts a write of `values` elements into: one per bit, blockSize words each.
int writePieces(int memType, int values, int blockSize);

#endif
