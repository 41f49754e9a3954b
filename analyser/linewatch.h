// The loop of `snpx tap` and `snpx sniff`: reads the lines as their bytes come, passes them on
// (the tap) and hands them, timed, to the analysis, until a stop is asked or the time limit.
#ifndef SNPXHOST_LINEWATCH_H
#define SNPXHOST_LINEWATCH_H

#include "frameanalysis.h"
#include "line.h"

#include <functional>

struct WatchPlan {
    Line *panel = nullptr;     // the tap's panel side; null for the sniffer
    Line *plc = nullptr;       // the tap's PLC side, or the sniffer's one receiver
    qint64 seconds = 0;        // 0: until a stop is asked
    qint64 silenceUs = 0;      // quiet after which a stream's last frame has ended
    // Asked between reads: true ends the watch as asked (a stop signal, say); any thread's flag.
    std::function<bool()> stopRequested = [] { return false; };
};

// Returns the exit status: 0 when stopped as asked, 1 when a line failed (reported on stderr).
int watchLines(const WatchPlan &plan, FrameAnalysis *analysis, const QString &command);

// The quiet that ends a frame on a line of these settings: a reply's end-of-reply gap.
qint64 silenceUs(const LineSettings &line);

#endif
