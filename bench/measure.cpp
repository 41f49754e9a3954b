#include "measure.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

double microseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void mark(const char *kind, const char *edge)
{
    char path[128];
    std::snprintf(path, sizeof path, "/snpx-bench-mark/%s/%s", kind, edge);
    (void)access(path, F_OK);
}

// syscr and syscw of /proc/thread-self/io; false when the kernel does not count.
bool threadIoCalls(long long *reads, long long *writes)
{
    FILE *f = std::fopen("/proc/thread-self/io", "r");
    if (!f)
        return false;
    char key[32];
    long long value = 0;
    int found = 0;
    while (std::fscanf(f, "%31s %lld", key, &value) == 2) {
        if (std::strcmp(key, "syscr:") == 0) {
            *reads = value;
            ++found;
        } else if (std::strcmp(key, "syscw:") == 0) {
            *writes = value;
            ++found;
        }
    }
    std::fclose(f);
    return found == 2;
}

// The read() calls that one reading of the counters makes after its snapshot.
long long readingCost()
{
    static const long long cost = [] {
        long long r0 = 0, w0 = 0, r1 = 0, w1 = 0;
        threadIoCalls(&r0, &w0);
        threadIoCalls(&r1, &w1);
        return r1 - r0;
    }();
    return cost;
}

} // namespace

void MasterClock::begin()
{
    // Read before the mark, so that a trace does not count it.
    readingCost();
    if (!threadIoCalls(&readStart, &writeStart))
        readStart = writeStart = -1;
    wallStart = microseconds(CLOCK_MONOTONIC);
    cpuStart = microseconds(CLOCK_THREAD_CPUTIME_ID);
    // Inside the timing (a microsecond a run) so that the clock reads stay outside the count.
    mark(label, "begin");
}

Span MasterClock::end(int transactions)
{
    mark(label, "end");
    Span s;
    s.cpuUs = microseconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    s.wallUs = microseconds(CLOCK_MONOTONIC) - wallStart;
    s.transactions = transactions;
    long long reads = 0;
    long long writes = 0;
    if (readStart >= 0 && threadIoCalls(&reads, &writes)) {
        s.readCalls = reads - readStart - readingCost();
        s.writeCalls = writes - writeStart;
    }
    return s;
}
