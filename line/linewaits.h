// How a backend waits on its device without missing an interrupt: in slices
// of Line::interruptCheckMs, the rule written once for every backend.
#ifndef SNPXHOST_LINEWAITS_H
#define SNPXHOST_LINEWAITS_H

#include "line.h"

#include <QtCore/QIODevice>

#include <functional>

// What one slice of a wait came to.
enum class SliceWait { Ready, Quiet, Failed };

// Waits at most ms: true once a slice is Ready; false when one Failed, the
// line was interrupted or the time is up. `slice` waits up to its argument.
bool waitInSlices(const Line &line, int ms, const std::function<SliceWait(int sliceMs)> &slice);

enum class WriteEnd { Written, Interrupted, TimedOut, Failed };

// Waits until `device` has handed on every byte written to it, at most
// timeoutMs. `sliceTimedOut` tells a slice that ran out from a device error.
WriteEnd waitWritten(const Line &line, QIODevice &device, int timeoutMs, const std::function<bool()> &sliceTimedOut);

#endif
