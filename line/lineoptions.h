// Which line to open and how: the one record every backend is built from.
#ifndef SNPXLINE_LINEOPTIONS_H
#define SNPXLINE_LINEOPTIONS_H

#include "linesettings.h"
#include "rs485settings.h"

#include <QtCore/QString>

// How long the network backends give a device server, on top of what the
// serial line behind it takes. A server on the same site answers at once,
// one on a distant network within a few seconds.
struct NetworkTiming {
    int connectMs = 5000;       // the TCP connect
    // RFC 2217: the answers to the options and to the settings (the server's
    // serial port may take a moment to reconfigure).
    int negotiationMs = 3000;
    int sendMs = 1000;          // RFC 2217: one set-up message to leave
    // Both ways through the network and the server's buffering, on top of the
    // reply timeout a serial line would need (not when the timeout is exact).
    int replyMarginMs = 250;
    // A reply may come in several segments; a segment boundary adds this
    // much to the end-of-reply gap of the serial line behind the server.
    int jitterMs = 3;
    int writeMarginMs = 100;    // slack for the kernel on top of a transmit's budget
};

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
    // A two-wire RS-485 line: how the transmitter is switched (serial ports only).
    Rs485Settings rs485;
    // The adapter hears its own request: every request comes back before its reply.
    bool echo = false;
    NetworkTiming network;    // the network kinds' margins
};

#endif
