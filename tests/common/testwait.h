// How long a test waits for an event before it calls it lost.
#ifndef TESTS_TESTWAIT_H
#define TESTS_TESTWAIT_H

// Generous: the suite must pass on a loaded two-core machine and under the sanitizers.
constexpr int e2eWaitMs = 90000;

#endif
