#include "reopenbackoff.h"

#include <algorithm>

int reopenDelayMs(int attempt)
{
    int delay = firstReopenDelayMs;
    for (int i = 0; i < attempt && delay < longestReopenDelayMs; ++i)
        delay *= 2;
    return std::min(delay, longestReopenDelayMs);
}
