#include "pacing.h"

#include <algorithm>
#include <cmath>

namespace Pacing {

qint64 bytesDue(qint64 elapsedUs, const LineSettings &line)
{
    return static_cast<qint64>(std::floor(static_cast<double>(elapsedUs) / line.charUs())) + 1;
}

double byteDueUs(qint64 index, const LineSettings &line) { return static_cast<double>(index) * line.charUs(); }

qint64 arrivalUs(qint64 bytes, const LineSettings &line)
{
    return static_cast<qint64>(std::llround(static_cast<double>(bytes) * line.charUs()));
}

int silenceMs(const LineSettings &line)
{
    return std::max(minSilenceMs, static_cast<int>(silenceChars * line.charUs() / 1000.0));
}

} // namespace Pacing
