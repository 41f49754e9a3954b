// Settings of one host session: the serial line and the driver's link record.
#ifndef SNPXHOST_SESSIONOPTIONS_H
#define SNPXHOST_SESSIONOPTIONS_H

#include <QtCore/QString>

struct LineOptions {
    QString device;        // e.g. /dev/ttyUSB0 or a pseudo-terminal slave
    int baud = 19200;
    char parity = 'O';     // 'N', 'E' or 'O'
    int dataBits = 8;
    int stopBits = 1;

    // Start bit, data bits, parity bit and stop bits of one character.
    int bitsPerChar() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
};

struct SessionOptions {
    LineOptions line;
    int blockSize = 32;
    int retryLimit = 2;
    int replyTimeoutMs = 500;
    int intervalMs = 0;        // pause after each completed read cycle and when idle
    quint64 maxCycles = 0;     // the cycle stops by itself after this many read cycles; 0: never
    bool sumFraming = false;
    int defaultStation = 1;
    int localDevice = 1;
    int hostHandle = 1;
    bool trace = false;        // every frame in hex on stderr
};

#endif
