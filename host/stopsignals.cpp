#include "stopsignals.h"

namespace {

volatile std::sig_atomic_t stopFlag = 0;

extern "C" void onStop(int) { stopFlag = 1; }

} // namespace

StopSignalGuard::StopSignalGuard()
{
    stopFlag = 0;
    struct sigaction action = {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
}

StopSignalGuard::~StopSignalGuard()
{
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}

bool StopSignalGuard::stopRequested() { return stopFlag != 0; }
