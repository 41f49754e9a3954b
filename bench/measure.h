// Timing one run of transactions on the master's thread: its own CPU time
// and the wall time, between two marks that also show in a system call trace.
#ifndef SNPXBENCH_MEASURE_H
#define SNPXBENCH_MEASURE_H

struct Span {
    double cpuUs = 0;       // CPU time of the master's thread
    double wallUs = 0;
    int transactions = 0;
    // read() and write() class system calls of the thread, from the kernel's
    // per-thread I/O accounting; -1 when it is not available.
    long long readCalls = -1;
    long long writeCalls = -1;
};

// Marks the start and the end of a measured run for a system call count:
// an access() of "/snpx-bench-mark/KIND/begin" (or /end) that shows in
// `strace -f` on the calling thread. scripts/bench counts what lies between.
class MasterClock {
public:
    explicit MasterClock(const char *kind) : label(kind) {}
    void begin();
    Span end(int transactions);

private:
    const char *label;
    long long readStart = -1;
    long long writeStart = -1;
    double cpuStart = 0;
    double wallStart = 0;
};

#endif
