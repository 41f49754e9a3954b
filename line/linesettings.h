// The character format and speed of a serial line, shared by every line and
// every command: one type, one notion of how long a character takes on the wire.
#ifndef SNPXLINE_LINESETTINGS_H
#define SNPXLINE_LINESETTINGS_H

#include <QtCore/QString>

struct LineSettings {
    int baud = 19200;
    char parity = 'O';     // 'N', 'E' or 'O'
    int dataBits = 8;
    int stopBits = 1;

    // Start bit, data bits, parity bit and stop bits of one character.
    int bitsPerChar() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }
    // Time one character takes on the wire.
    double charUs() const { return bitsPerChar() * 1e6 / (baud > 0 ? baud : 1); }
    // Time `bytes` characters take on the wire.
    double transferMs(quint64 bytes) const { return static_cast<double>(bytes) * charUs() / 1000.0; }
};

namespace LineLimits {
constexpr int minBaud = 50;
constexpr int maxBaud = 4000000;
constexpr int minDataBits = 5;
constexpr int maxDataBits = 8;
} // namespace LineLimits

// 'N', 'E' or 'O' for "none"/"n", "even"/"e", "odd"/"o" (any case); 0 otherwise.
char parityFromText(const QString &text);

#endif
