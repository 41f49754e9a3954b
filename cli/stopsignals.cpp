#include "stopsignals.h"

#include <atomic>

namespace {

// Set in the handler and read on other threads: a lock-free atomic is safe in both places,
// where a volatile flag is safe only in the first.
static_assert(ATOMIC_INT_LOCK_FREE == 2, "the stop flag must be lock-free to be set in a signal handler");
std::atomic<int> stopFlag{0};

extern "C" void onStopSignal(int) { stopFlag.store(1); }

} // namespace

StopSignalGuard::StopSignalGuard()
{
    stopFlag.store(0);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
}

StopSignalGuard::~StopSignalGuard()
{
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}

bool StopSignalGuard::stopRequested() { return stopFlag.load() != 0; }
