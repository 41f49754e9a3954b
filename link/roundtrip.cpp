#include "roundtrip.h"

#include <algorithm>

void RoundTrips::add(const ExchangeRecord &record)
{
    if (record.replyStartMs < 0)
        return;
    lastMs = std::max(0.0, record.replyStartMs - record.sendStartMs);
    maxMs = std::max(maxMs, lastMs);
    totalMs += lastMs;
    ++count;
}

QString RoundTrips::figure() const
{
    const double average = count > 0 ? totalMs / static_cast<double>(count) : 0.0;
    return QStringLiteral("round trip       %1 ms average, %2 ms max, %3 ms last (request out to first reply byte)")
        .arg(average, 0, 'f', 1).arg(maxMs, 0, 'f', 1).arg(lastMs, 0, 'f', 1);
}
