// SIGINT and SIGTERM end a watch cleanly (its figures still come out); the previous handlers
// come back when the guard goes.
#ifndef SNPXHOST_STOPSIGNALS_H
#define SNPXHOST_STOPSIGNALS_H

#include <csignal>

class StopSignalGuard {
public:
    StopSignalGuard();
    ~StopSignalGuard();
    StopSignalGuard(const StopSignalGuard &) = delete;
    StopSignalGuard &operator=(const StopSignalGuard &) = delete;

    static bool stopRequested();

private:
    struct sigaction oldInt = {};
    struct sigaction oldTerm = {};
};

#endif
