// Waiting until a line has been quiet for a while, throwing away what comes
// meanwhile: the late-reply window of the session's exchange.
#ifndef SNPXLINE_QUIETWAIT_H
#define SNPXLINE_QUIETWAIT_H

#include <QtCore/QByteArray>

class Line;

struct QuietWait {
    qint64 bytes = 0;     // bytes that came during the wait, all discarded
    QByteArray kept;      // the first of them, for the trace
    bool quiet = true;    // false: bytes kept coming up to the limit, or the wait was cut short
    double waitedMs = 0;
};

// What a quiet wait keeps of the discarded bytes.
constexpr int keptStaleBytes = 256;

// Reads and discards until nothing has come for quietMs, at most limitMs in
// all. Ends at once when the line is interrupted or has failed.
QuietWait waitForQuiet(Line &line, int quietMs, int limitMs);

// Appends to *kept what room keptStaleBytes leaves.
void keepStale(QByteArray *kept, const QByteArray &bytes);

#endif
