// How long a session waits before each attempt to reopen a failed line:
// soon at first (a device server restarts in a second or two), then less
// and less often, so that a line gone for hours costs next to nothing.
#ifndef SNPXHOST_REOPENBACKOFF_H
#define SNPXHOST_REOPENBACKOFF_H

constexpr int firstReopenDelayMs = 100;
constexpr int longestReopenDelayMs = 5000;

// The wait before attempt `attempt` (0 the first): doubling from
// firstReopenDelayMs, never above longestReopenDelayMs.
int reopenDelayMs(int attempt);

#endif
