// Settings of one host session: the line and the driver's link record.
#ifndef SNPXHOST_SESSIONOPTIONS_H
#define SNPXHOST_SESSIONOPTIONS_H

#include "lineoptions.h"

#include <QtCore/QString>

struct SessionOptions {
    LineOptions line;
    int blockSize = 32;
    int retryLimit = 2;
    int replyTimeoutMs = 0;    // 0: from the line's speed (replyTimeoutMs() in replytimeout.h)
    // The quiet the line must keep after an exchange without a good reply (and at the
    // start) before the next request goes out; 0: the reply timeout.
    int lateReplyWindowMs = 0;
    int intervalMs = 0;        // period of a read cycle; also the pause when idle
    // The cycle stops by itself after this many read cycles (right away without a read
    // plan), once every write has ended; 0: never.
    quint64 maxCycles = 0;
    // The run fails after this many attempts to get the link going without one good reply
    // to a read or write: attaches, or on a byte-sum link requests given up; 0: never.
    int attemptLimit = 0;
    bool sumFraming = false;
    int defaultStation = 1;
    // Several PLCs on one bus (byte-sum framing, whose requests carry the station): the
    // driver's multi-station mode. It keeps no register image and no cyclic plan, so
    // each station's variables are read by one-shot reads addressed to it
    // (HostSession::setBusReads) and a give-up purges only that station's queued work.
    bool multiStation = false;
    int localDevice = 1;
    int hostHandle = 1;
    bool trace = false;        // every frame through the trace sink
    QString traceFile;         // where the trace goes; empty: stderr
    // A line that fails for good while polling is reopened, with a back-off
    // (reopenDelayMs()), until it opens or the run stops. The first open must succeed.
    bool reconnect = false;
};

#endif
