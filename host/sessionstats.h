// The figures a host session counts, and their printed form.
#ifndef SNPXHOST_SESSIONSTATS_H
#define SNPXHOST_SESSIONSTATS_H

#include "exchangerecord.h"
#include "linesettings.h"
#include "roundtrip.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>

struct SessionStats {
    quint64 exchanges = 0;       // frames handed to the line, sent or not
    quint64 notSent = 0;         // frames the line refused
    quint64 goodReplies = 0;     // result 1 or 100, attach replies included
    quint64 retries = 0;         // result 0: the same frame goes out again
    quint64 attachAttempts = 0;
    quint64 attaches = 0;        // attach replies accepted
    QMap<int, quint64> failures; // give-up codes and 201 (attach rejected), by code
    quint64 bytesSent = 0;
    quint64 bytesReceived = 0;
    quint64 bytesDiscarded = 0;  // late or surplus bytes dropped before a transmit
    quint64 notifications = 0;
    quint64 readCycles = 0;      // every block of the read plan answered once more
    double cycleMsTotal = 0;     // achieved time of the completed cycles
    double cycleLineMsTotal = 0; // time their bytes take on the line
    double lastCycleMs = 0;
    double lastCycleLineMs = 0;
    double elapsedMs = 0;
    RoundTrips roundTrips;       // answered exchanges, request out to reply in

    quint64 giveUps() const;     // failures other than rejected attaches
    quint64 failureCount(int code) const { return failures.value(code, 0); }
};

// Counts one exchange into the figures (all but the cycle times).
void countExchange(SessionStats *stats, const ExchangeRecord &record);

// One figure per line, for the end of `snpx poll`.
QStringList formatFigures(const SessionStats &stats, const LineSettings &line);

// What a failure code means, e.g. "no reply (local, k=0)".
QString describeResult(int code);

#endif
