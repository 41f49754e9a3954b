// SIGINT and SIGTERM end a run cleanly (its figures or counters still come out): while a
// guard lives they only raise a flag that any thread may read; the previous handlers come
// back when it goes.
#ifndef SNPXSIM_STOPSIGNALS_H
#define SNPXSIM_STOPSIGNALS_H

#include <csignal>

class StopSignalGuard {
public:
    StopSignalGuard();
    ~StopSignalGuard();
    StopSignalGuard(const StopSignalGuard &) = delete;
    StopSignalGuard &operator=(const StopSignalGuard &) = delete;

    // Any thread.
    static bool stopRequested();

private:
    struct sigaction oldInt = {};
    struct sigaction oldTerm = {};
};

#endif
