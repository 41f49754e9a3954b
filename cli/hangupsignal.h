// SIGHUP asks a service to re-read its config: while a guard lives it only
// raises a flag, which takeHangup() reads and clears; the previous handler
// comes back when the guard goes.
#ifndef SNPXHOST_HANGUPSIGNAL_H
#define SNPXHOST_HANGUPSIGNAL_H

#include <csignal>

class HangupSignalGuard {
public:
    HangupSignalGuard();
    ~HangupSignalGuard();
    HangupSignalGuard(const HangupSignalGuard &) = delete;
    HangupSignalGuard &operator=(const HangupSignalGuard &) = delete;

    // True once per SIGHUP that came since the last call (several in between count once).
    static bool takeHangup();

private:
    struct sigaction oldHup = {};
};

#endif
