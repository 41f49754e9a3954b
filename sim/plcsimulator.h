// The PLC's side of the protocol as a pure byte machine (no I/O, no clock).
#ifndef SNPXSIM_PLCSIMULATOR_H
#define SNPXSIM_PLCSIMULATOR_H

#include "plcmemory.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QVector>

#include <random>

struct FaultRates {            // each in 0..1, the probability per reply
    double drop = 0, corrupt = 0, truncate = 0, append = 0, delay = 0, rejectAttach = 0;
    double echo = 0;           // per echoed chunk, with SimOptions::echo: a byte of the echo damaged
};
struct SimOptions {
    bool sumFraming = false;   // requests arrive in byte-sum framing instead of SNP-X
    quint32 seed = 1;          // fault choices are deterministic for a seed
    FaultRates faults;
    // The adapter in front of the PLC hears the request: it comes back before the reply.
    bool echo = false;
    // Byte-sum framing: the one station this PLC answers, the others' requests pass it by
    // (a PLC on a shared bus); -1 answers every station. An SNP-X request carries none.
    int station = -1;
};
struct SimReply {
    QByteArray bytes;          // what to send back
    bool delayed = false;      // the "delay past the host's timeout" fault: the server holds it back SimServer's delay before sending
};
struct SimStats {
    quint64 requests = 0, replies = 0, badRequests = 0, attaches = 0, reads = 0, writes = 0, faults = 0;
    quint64 faultsByKind[8] = {};   // by FaultInjector::Kind; [0] stays 0
    quint64 echoedBytes = 0;        // with SimOptions::echo
    quint64 otherStations = 0;      // requests for another station on the bus, not answered
};

// Chooses the faults of each reply from its own seeded generator, so a seed replays the same run.
// It draws the same amount of randomness for every reply, hit or not. Implemented in faultinjector.cpp.
class FaultInjector {
public:
    enum Kind { None, Drop, Corrupt, Truncate, Append, Delay, RejectAttach, Echo };
    void reset(const FaultRates &rates, quint32 seed);
    // Applies at most one fault to *reply (an attach reply when isAttach). Drop leaves the bytes
    // alone; the caller then sends nothing.
    Kind apply(SimReply *reply, bool isAttach);
    // Damages one byte of an echo at the echo rate: Echo, or None. Its own generator, so
    // that an echo changes none of the replies' choices.
    Kind applyToEcho(QByteArray *echo);

private:
    static bool hits(double rate, quint32 draw);
    FaultRates rates;
    std::mt19937 random;
    std::mt19937 echoRandom;
};

class PlcSimulator {
public:
    explicit PlcSimulator(const SimOptions &options = SimOptions());
    PlcMemory &memory();
    void setOptions(const SimOptions &options);   // e.g. switch faults off during a test; thread-safe
    // Feeds bytes received from the line (any split: one byte at a time or many frames at once).
    // Returns the replies for every request completed by these bytes, in order. A request with a bad
    // block check or checksum, or one that cannot be parsed, gets no reply (and is counted in badRequests).
    QVector<SimReply> feed(const QByteArray &received);
    void resetInput();                             // forget a partly received request (the server calls it after a silence)
    // What the line hears of `received` before any reply: the bytes themselves (or
    // damaged by the echo fault) with SimOptions::echo, else nothing.
    QByteArray echoOf(const QByteArray &received);
    SimStats stats() const;

private:
    enum class Scan { NeedMore, Progress };
    enum class Outcome { Handled, BadCheck, Unparsed };

    Scan scanSnpx(int *pos, QVector<SimReply> *replies);
    Scan scanSum(int *pos, QVector<SimReply> *replies);
    struct XRequest { quint8 selector; int offset; int count; };
    Outcome handleXRequest(const QByteArray &frame, QVector<SimReply> *replies);
    Outcome handleAttach(const QByteArray &frame, QVector<SimReply> *replies);
    Outcome handleRead(const QByteArray &frame, const XRequest &request, QVector<SimReply> *replies);
    Outcome handleWrite(const QByteArray &frame, const XRequest &request, QVector<SimReply> *replies);
    // The X-request of a multi-word write, whose words follow in a text message.
    Outcome announceText(const QByteArray &frame, int memType, const XRequest &request, QVector<SimReply> *replies);
    Outcome handleText(const QByteArray &frame, QVector<SimReply> *replies);
    Outcome handleSum(const QByteArray &frame, QVector<SimReply> *replies);
    void emitReply(const QByteArray &request, const QByteArray &reply, bool isAttach,
                   QVector<SimReply> *replies);

    mutable QMutex mutex;       // guards everything below; the memory has its own lock
    SimOptions options;
    FaultInjector faults;
    PlcMemory mem;
    QByteArray buffer;          // received bytes not yet consumed
    // The multi-word write announced by the last X-request; it stays armed after its text
    // message so that a resent text message (its acknowledgement lost) is still recognised.
    bool waitingText = false;
    int textMemType = -1;
    int textFirstWord = 0;
    int textWords = 0;
    int textLength = 0;
    // The request whose reply was faulted last: when it comes again it is the host's resend,
    // and a write is not applied a second time.
    QByteArray lastFaultedRequest;
    SimStats counters;
};

#endif
