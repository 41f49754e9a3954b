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
};
struct SimOptions {
    bool sumFraming = false;   // requests arrive in byte-sum framing instead of SNP-X
    quint32 seed = 1;          // fault choices are deterministic for a seed
    FaultRates faults;
};
struct SimReply {
    QByteArray bytes;          // what to send back
    bool delayed = false;      // the "delay past the host's timeout" fault: the server holds it back SimServer's delay before sending
};
struct SimStats { quint64 requests = 0, replies = 0, badRequests = 0, attaches = 0, reads = 0, writes = 0, faults = 0; };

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
    SimStats stats() const;

private:
    enum class Scan { NeedMore, Bad, Done };
    struct Pending { int memType = -1; int firstWord = 0; int count = 0; int textLength = 0; };

    void processBuffer(QVector<SimReply> *replies);
    Scan scanSnpx(QVector<SimReply> *replies);
    Scan scanSum(QVector<SimReply> *replies);
    Scan handleXRequest(const QByteArray &frame, QVector<SimReply> *replies);
    Scan handleText(const QByteArray &frame, QVector<SimReply> *replies);
    QByteArray readReply(int memType, int firstUnit, int count, bool byteUnits);
    void emitReply(QByteArray bytes, bool isAttach, QVector<SimReply> *replies);
    bool roll(double rate);

    mutable QMutex mutex;       // guards everything below; memory has its own lock
    SimOptions options;
    std::mt19937 random;
    PlcMemory mem;
    QByteArray buffer;
    bool waitingText = false;
    Pending pending;
    QByteArray lastTextFrame;   // a resent text message whose acknowledgement was lost is not applied twice
    QByteArray lastWriteFrame;  // likewise for a resent one-frame write
    SimStats counters;
};

#endif
