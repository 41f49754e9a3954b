// How a simulated PLC keeps line time: what a request and a reply take on a
// line of the given speed and character format.
#ifndef SNPXSIM_PACING_H
#define SNPXSIM_PACING_H

#include "linesettings.h"

#include <QtCore/QtGlobal>

namespace Pacing {

// Characters of quiet that end a partial request.
constexpr int silenceChars = 4;
// The least quiet that ends one, however fast the line: a scheduler hiccup is not a pause.
constexpr int minSilenceMs = 15;

// Bytes of a reply that may have left `elapsedUs` after its first byte did:
// byte k leaves k character times after the first.
qint64 bytesDue(qint64 elapsedUs, const LineSettings &line);
// When byte `index` of a reply may leave, in microseconds after the first.
double byteDueUs(qint64 index, const LineSettings &line);
// When `bytes` characters that began arriving at 0 have all arrived.
qint64 arrivalUs(qint64 bytes, const LineSettings &line);
// The quiet that ends a partial request on this line.
int silenceMs(const LineSettings &line);

} // namespace Pacing

#endif
