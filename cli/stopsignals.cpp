#include "stopsignals.h"

#include <atomic>
#include <unistd.h>

namespace {

// Set in the handler and read on other threads: a lock-free atomic is safe in both places,
// where a volatile flag is safe only in the first.
static_assert(ATOMIC_INT_LOCK_FREE == 2, "the stop flag must be lock-free to be set in a signal handler");
std::atomic<int> signalsSeen{0};

// The ttys to put back at an abrupt exit. A place is claimed by its fd and
// filled before it is published; the handler reads only published places.
constexpr int keptTtys = 8;
struct KeptTty {
    std::atomic<int> fd{-1};
    std::atomic<bool> ready{false};
    struct termios mode = {};
};
KeptTty kept[keptTtys];

extern "C" void onStopSignal(int signal)
{
    if (signalsSeen.fetch_add(1) == 0)
        return;
    // The second one: the settings back (tcsetattr is async-signal-safe), then go at
    // once, the way the signal would have ended us. It stays blocked until we return.
    for (KeptTty &tty : kept) {
        if (tty.ready.load())
            tcsetattr(tty.fd.load(), TCSANOW, &tty.mode);
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

} // namespace

StopSignalGuard::StopSignalGuard()
{
    signalsSeen.store(0);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    // The first signal only raises the flag: a write under way goes on, and no line is lost.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
}

StopSignalGuard::~StopSignalGuard()
{
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}

bool StopSignalGuard::stopRequested() { return signalsSeen.load() != 0; }

bool StopSignalGuard::restoreAtAbruptExit(int fd, const struct termios &mode)
{
    for (KeptTty &tty : kept) {
        int unused = -1;
        if (!tty.fd.compare_exchange_strong(unused, fd))
            continue;
        tty.mode = mode;
        tty.ready.store(true);
        return true;
    }
    return false;
}

void StopSignalGuard::forget(int fd)
{
    for (KeptTty &tty : kept) {
        if (tty.ready.load() && tty.fd.load() == fd) {
            tty.ready.store(false);
            tty.fd.store(-1);
        }
    }
}
