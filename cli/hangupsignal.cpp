/*
 * Turns SIGHUP into a process-wide flag for ordinary code to poll.
 */
#include "hangupsignal.h"

#include <atomic>

namespace {

std::atomic<int> hangupFlag{0};

extern "C" void onHangup(int) { hangupFlag.store(1); }

} // namespace

HangupSignalGuard::HangupSignalGuard()
{
    hangupFlag.store(0);
    struct sigaction action = {};
    action.sa_handler = onHangup;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, &oldHup);
}

HangupSignalGuard::~HangupSignalGuard() { sigaction(SIGHUP, &oldHup, nullptr); }

// One atomic exchange reads and clears, so no signal is lost in between.
bool HangupSignalGuard::takeHangup() { return hangupFlag.exchange(0) != 0; }
