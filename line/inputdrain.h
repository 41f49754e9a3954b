// How a backend throws away what came outside an exchange: counted, never
// kept, until the line has been quiet for its end-of-reply gap, and never
// for ever. A line still sending after discardLimitBytes or discardLimitMs()
// of discarding is babbling; the backend then fails for good (the session
// reports it, and reopens the line or ends the run).
#ifndef SNPXHOST_INPUTDRAIN_H
#define SNPXHOST_INPUTDRAIN_H

#include "line.h"

#include "linesettings.h"

#include <QtCore/QString>

#include <functional>

// Far beyond any stack of late replies (the longest reply is under 300 bytes).
constexpr qint64 discardLimitBytes = 64 * 1024;

// A second, plus what a few of the longest replies take on the line: a late
// reply on a slow line is still coming, a babbling line is not done by then.
int discardLimitMs(const LineSettings &line);

struct DrainSource {
    std::function<qint64()> skip;              // throws away what has come; its byte count
    std::function<bool(int ms)> waitMore;      // true when more came within ms (0: only a look)
};

struct DrainResult {
    qint64 bytes = 0;        // what skip() counted
    int ms = 0;              // how long it took
    bool babbling = false;   // the limits ran out with input still coming
};

// Skips until nothing came for gapMs, the line is interrupted, or a limit is reached.
DrainResult drainInput(const Line &line, const DrainSource &source, int gapMs, int limitMs);

// "WHO sends without pause: N bytes discarded in M ms outside any reply (a babbling line)".
QString babblingError(const QString &who, const DrainResult &drained);

#endif
