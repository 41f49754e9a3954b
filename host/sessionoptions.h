// Settings of one host session: the line and the driver's link record.
#ifndef SNPXHOST_SESSIONOPTIONS_H
#define SNPXHOST_SESSIONOPTIONS_H

#include "linesettings.h"

#include <QtCore/QString>

// What makeLine() needs to build a line.
struct LineOptions {
    // The serial port itself, or a device server in front of it on the network.
    enum class Kind { SerialPort, RawTcp, Rfc2217 };
    Kind kind = Kind::SerialPort;
    QString device;           // e.g. /dev/ttyUSB0 or a pseudo-terminal slave
    QString host;             // the device server (network kinds)
    quint16 port = 0;
    LineSettings settings;    // speed and character format of a serial line
    bool exactTimeout = false; // the reply timeout was given by hand: no network margin on top
};

struct SessionOptions {
    LineOptions line;
    int blockSize = 32;
    int retryLimit = 2;
    int replyTimeoutMs = 0;    // 0: from the line's speed (replyTimeoutMs() in replytimeout.h)
    int intervalMs = 0;        // period of a read cycle; also the pause when idle
    // The cycle stops by itself after this many read cycles (right away without a read
    // plan), once every write has ended; 0: never.
    quint64 maxCycles = 0;
    bool sumFraming = false;
    int defaultStation = 1;
    int localDevice = 1;
    int hostHandle = 1;
    bool trace = false;        // every frame through the trace sink
    QString traceFile;         // where the trace goes; empty: stderr
    // A line that fails for good while polling is reopened, with a back-off
    // (reopenDelayMs()), until it opens or the run stops. The first open must succeed.
    bool reconnect = false;
};

#endif
