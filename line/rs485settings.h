// How the host's transmitter is switched on a two-wire RS-485 line: by the
// port's own driver (the kernel's RS-485 mode) or by the tool raising RTS
// around each request. Part of LineOptions; plain data.
#ifndef SNPXLINE_RS485SETTINGS_H
#define SNPXLINE_RS485SETTINGS_H

struct Rs485Settings {
    bool kernelMode = false;   // the port's driver raises RTS while it sends
    bool rtsToggle = false;    // the tool raises RTS itself: only approximate timing
    int delayBeforeMs = 0;     // RTS up to the first bit
    int delayAfterMs = 0;      // the last bit to RTS down
    bool rxDuringTx = false;   // keep the receiver on while sending (to hear an echo)

    bool any() const { return kernelMode || rtsToggle; }
};

namespace Rs485Limits {
// The kernel caps each delay at 100 ms.
constexpr int maxDelayMs = 100;
} // namespace Rs485Limits

#endif
