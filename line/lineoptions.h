// Which line to open and how: the one record every backend is built from.
#ifndef SNPXLINE_LINEOPTIONS_H
#define SNPXLINE_LINEOPTIONS_H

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
    // Bytes come at once, not at the line's speed (an unpaced simulator, a benchmark): a reply
    // is then not checked against the request's time on the wire, nor waited on for extra bytes.
    bool unpaced = false;
};

#endif
