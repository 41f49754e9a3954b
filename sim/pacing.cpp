/*
 * Converts between character counts and line time in whole nanoseconds: one direction rounds up,
 * the other down, so a character counts as sent only when its full time has passed.
 */
#include "pacing.h"

#include <algorithm>

namespace Pacing {

namespace {

constexpr qint64 nsPerSecond = 1000000000;

qint64 baudOf(const LineSettings &line) { return line.baud > 0 ? line.baud : 1; }

} // namespace

qint64 lineNs(qint64 bytes, const LineSettings &line)
{
    const qint64 baud = baudOf(line);
    // Adding baud - 1 before the division rounds up: one 11-bit character at 19200 baud gives
    // 572917 ns, not 572916.
    return (bytes * line.bitsPerChar() * nsPerSecond + baud - 1) / baud;
}

qint64 charsWithin(qint64 elapsedNs, qint64 limit, const LineSettings &line)
{
    if (elapsedNs <= 0)
        return 0;
    // Past the last character every one is due; below it the product stays small.
    if (elapsedNs >= lineNs(limit, line))
        return limit;
    return elapsedNs * baudOf(line) / (line.bitsPerChar() * nsPerSecond);
}

qint64 burstChars(const LineSettings &line)
{
    return std::max<qint64>(1, burstWindowNs * baudOf(line) / (line.bitsPerChar() * nsPerSecond));
}

int silenceMs(const LineSettings &line)
{
    return std::max(minSilenceMs, static_cast<int>(silenceChars * line.charUs() / 1000.0));
}

} // namespace Pacing
