// SIGINT and SIGTERM for every `snpx` command, handled in one place. While a
// guard lives, the first signal only raises a flag that any thread may read,
// so that the run ends cleanly (its figures or counters still come out). A
// second one ends the process at once, as the signal would have, but first
// puts back the settings of every serial port the run changed (see
// TtySettingsKeeper). The previous handlers come back when the guard goes.
#ifndef SNPXCLI_STOPSIGNALS_H
#define SNPXCLI_STOPSIGNALS_H

#include <csignal>
#include <termios.h>

class StopSignalGuard {
public:
    StopSignalGuard();
    ~StopSignalGuard();
    StopSignalGuard(const StopSignalGuard &) = delete;
    StopSignalGuard &operator=(const StopSignalGuard &) = delete;

    // Any thread.
    static bool stopRequested();

    // The settings `mode` go back onto the tty `fd` if a second signal ends
    // the process; false when every place is taken. Any thread.
    static bool restoreAtAbruptExit(int fd, const struct termios &mode);
    static void forget(int fd);

private:
    struct sigaction oldInt = {};
    struct sigaction oldTerm = {};
};

#endif
