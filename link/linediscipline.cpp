/*
 * Pure arithmetic and outcome checks that settle how long the line must stay silent after an
 * exchange and whether a reply can belong to its request.
 */
#include "linediscipline.h"

#include <algorithm>

namespace {

// A babbling line holds the next request back at most this many windows.
constexpr int quietLimitWindows = 4;
constexpr int minQuietLimitMs = 1000;

} // namespace

int lateReplyWindowMs(const SessionOptions &options, int timeoutMs)
{
    return options.lateReplyWindowMs > 0 ? options.lateReplyWindowMs : std::max(timeoutMs, 1);
}

// A window of 100 ms gives max(400, 1100) = 1100 ms; from 334 ms on the factor decides.
int quietLimitMs(int windowMs) { return std::max(quietLimitWindows * windowMs, windowMs + minQuietLimitMs); }

bool beganBeforeRequestLeft(double sendStartMs, double replyStartMs, double requestWireMs)
{
    return replyStartMs >= 0 && replyStartMs < sendStartMs + requestWireMs;
}

bool wantsQuietAfter(const ExchangeRecord &record)
{
    return record.outcome != ExchangeOutcome::Good && record.outcome != ExchangeOutcome::Abandoned;
}
