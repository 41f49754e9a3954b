// The figures a host session counts, and their printed form.
#ifndef SNPXHOST_SESSIONSTATS_H
#define SNPXHOST_SESSIONSTATS_H

#include "exchangerecord.h"
#include "linesettings.h"
#include "roundtrip.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>

// One PLC on a shared bus (a link that serves several stations).
struct StationFigures {
    quint64 exchanges = 0;        // its requests handed to the driver
    quint64 goodReplies = 0;
    quint64 retries = 0;
    quint64 giveUps = 0;
    double busMs = 0;             // the bus time of its exchanges: request out to reply in, or the timeout
    quint64 cyclesAnswered = 0;   // read cycles in which none of its requests was given up
    bool answeredLastCycle = false;
};

struct SessionStats {
    quint64 exchanges = 0;       // frames handed to the line, sent or not
    quint64 notSent = 0;         // frames the line refused
    quint64 goodReplies = 0;     // result 1 or 100, attach replies included
    quint64 retries = 0;         // result 0: the same frame goes out again
    quint64 attachAttempts = 0;  // attaches handed to the driver (not those abandoned at the stop)
    quint64 attaches = 0;        // attach replies accepted
    // Since the last good reply to a read or write: the attaches sent and the requests given
    // up (how often a link that does not answer has been tried).
    quint64 attachesWithoutData = 0;
    quint64 giveUpsWithoutData = 0;
    QMap<int, quint64> failures; // give-up codes, by code
    quint64 outcomes[exchangeOutcomeCount] = {};        // every exchange, by ExchangeOutcome
    quint64 attachOutcomes[exchangeOutcomeCount] = {};  // the attaches among them
    quint64 abandoned = 0;       // on the line when the run stopped
    // The last exchange handed to the driver, and how many in a row ended the same way.
    ExchangeOutcome lastOutcome = ExchangeOutcome::NotSent;
    bool lastAttach = false;
    quint64 streak = 0;
    quint64 bytesSent = 0;
    quint64 bytesReceived = 0;
    quint64 bytesDiscarded = 0;  // late or surplus bytes dropped before a transmit, and early replies
    quint64 lateReplies = 0;     // exchanges with stale bytes before them, or a reply that began too early
    quint64 earlyReplies = 0;    // of those: replies that began before their request had left the wire
    quint64 extraReplies = 0;    // replies with bytes beyond their expected length
    // --echo: the requests heard back as sent, those heard otherwise (a damaged bus),
    // and the bytes taken back (line time of the requests, not replies).
    quint64 echoes = 0;
    quint64 badEchoes = 0;
    quint64 echoBytes = 0;
    quint64 quietWaits = 0;      // waits for a quiet line before a request
    double quietWaitMs = 0;      // their time
    quint64 babblingWaits = 0;   // of those: the line never went quiet within the limit
    // Completed cycles that took less time than their bytes take on the wire: a reply
    // was taken that did not answer its request. Counted on paced lines only.
    quint64 fastCycles = 0;
    quint64 notifications = 0;
    quint64 readCycles = 0;      // every block of the read plan answered once more
    double cycleMsTotal = 0;     // achieved time of the completed cycles
    double cycleLineMsTotal = 0; // time their bytes take on the line
    double lastCycleMs = 0;
    double lastCycleLineMs = 0;
    double elapsedMs = 0;
    // --reconnect: the times the line failed and was reopened (or was still
    // down at the end), and how long it was down.
    quint64 outages = 0;
    quint64 reopenAttempts = 0;
    double outageMsTotal = 0;    // the outages that ended
    double outageMsLongest = 0;
    bool lineDown = false;       // an outage under way: the values are stale
    double downSinceMs = 0;
    QString downReason;          // why the line failed, then why the last reopen did not work
    RoundTrips roundTrips;       // answered exchanges, request out to reply in
    QMap<int, StationFigures> stations;   // by station on a bus of several; empty otherwise

    quint64 giveUps() const;     // requests given up after their retries
    quint64 failureCount(int code) const { return failures.value(code, 0); }
    quint64 count(ExchangeOutcome o) const { return outcomes[static_cast<int>(o)]; }
    quint64 attachCount(ExchangeOutcome o) const { return attachOutcomes[static_cast<int>(o)]; }
    // Exchanges handed to the driver (all but those abandoned at the stop) without a good reply.
    quint64 withoutGoodReply() const { return exchanges - abandoned - goodReplies; }
    double attachesPerSecond() const { return elapsedMs > 0 ? 1000.0 * attachAttempts / elapsedMs : 0.0; }
};

// Counts one exchange into the figures (all but the cycle times).
void countExchange(SessionStats *stats, const ExchangeRecord &record);

// "2, 5.31 s in all, longest 3.20 s, 7 reopen attempts" (", down at the end"); empty without outages.
QString outageFigure(const SessionStats &stats);

// One figure per line, for the end of `snpx poll`.
QStringList formatFigures(const SessionStats &stats, const LineSettings &line);

// "no reply 3, wrong length 1" for the outcomes in `counts` other than good; empty when none.
QString outcomeCounts(const quint64 (&counts)[exchangeOutcomeCount]);

// What a failure code means, e.g. "no reply (local, k=0)".
QString describeResult(int code);

#endif
