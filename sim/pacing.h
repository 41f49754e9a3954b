// How a simulated PLC keeps line time: what a request and a reply take on a
// line of the given speed and character format, and how a reply is cut into
// bursts. Times are whole nanoseconds, rounded so that pacing never runs short.
#ifndef SNPXSIM_PACING_H
#define SNPXSIM_PACING_H

#include "linesettings.h"

#include <QtCore/QtGlobal>

namespace Pacing {

// Characters of quiet that end a partial request.
constexpr int silenceChars = 4;
// The least quiet that ends one, however fast the line: a scheduler hiccup is not a pause.
constexpr int minSilenceMs = 15;
// A burst carries the characters of at most this much line time (at least
// one character): the quiet between bursts stays under 2 ms, the shortest
// end-of-reply gap a host watches for, so a reply never looks ended inside.
constexpr qint64 burstWindowNs = 1500000;

// Time `bytes` characters take on the wire, rounded up.
qint64 lineNs(qint64 bytes, const LineSettings &line);
// Characters wholly on the wire `elapsedNs` after the first one began: the
// largest n with lineNs(n) <= elapsedNs, but at most `limit`.
qint64 charsWithin(qint64 elapsedNs, qint64 limit, const LineSettings &line);
// Characters written together in one burst of a paced reply.
qint64 burstChars(const LineSettings &line);
// The quiet that ends a partial request on this line.
int silenceMs(const LineSettings &line);

} // namespace Pacing

#endif
