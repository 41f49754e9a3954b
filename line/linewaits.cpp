/*
 * Cuts long waits into slices of at most Line::interruptCheckMs, looking at interrupted() before
 * each one.
 */
#include "linewaits.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>

bool waitInSlices(const Line &line, int ms, const std::function<SliceWait(int sliceMs)> &slice)
{
    QElapsedTimer clock;
    clock.start();
    // The test comes last, so ms = 0 still runs one slice of 0 ms and finds bytes that are already
    // there.
    do {
        if (line.interrupted())
            return false;
        const int left = std::max(0, ms - static_cast<int>(clock.elapsed()));
        switch (slice(std::min(left, Line::interruptCheckMs))) {
        case SliceWait::Ready: return true;
        case SliceWait::Failed: return false;
        case SliceWait::Quiet: break;
        }
    } while (clock.elapsed() < ms);
    return false;
}

WriteEnd waitWritten(const Line &line, QIODevice &device, int timeoutMs, const std::function<bool()> &sliceTimedOut)
{
    QElapsedTimer clock;
    clock.start();
    // With nothing left to write the result is Written, even at timeoutMs 0 or after an interrupt.
    while (device.bytesToWrite() > 0) {
        if (line.interrupted())
            return WriteEnd::Interrupted;
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (left <= 0)
            return WriteEnd::TimedOut;
        // A false return is a failure only if sliceTimedOut() denies a mere timeout.
        if (!device.waitForBytesWritten(std::min(left, Line::interruptCheckMs)) && !sliceTimedOut())
            return WriteEnd::Failed;
    }
    return WriteEnd::Written;
}
