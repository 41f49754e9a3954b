/*
 * Drains a line until it falls silent, counting every discarded byte but keeping only the first
 * few for the trace.
 */
#include "quietwait.h"

#include "line.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>

void keepStale(QByteArray *kept, const QByteArray &bytes)
{
    // With 250 bytes kept and 10 more coming, 6 are appended; once 256 are kept, nothing is.
    kept->append(bytes.left(std::max(0, keptStaleBytes - kept->size())));
}

QuietWait waitForQuiet(Line &line, int quietMs, int limitMs)
{
    QuietWait out;
    QElapsedTimer clock;
    clock.start();
    // The start counts as the last byte: at quietMs 50 a silent line ends the wait at 50 ms, and a
    // byte at 30 ms moves that to 80.
    qint64 lastByteMs = 0;
    for (;;) {
        if (line.interrupted() || line.fatalError().failed()) {
            out.quiet = false;
            break;
        }
        const qint64 now = clock.elapsed();
        const qint64 quietLeft = quietMs - (now - lastByteMs);
        // Tested before the limit, so quiet reached at the same moment as the limit still counts
        // as quiet.
        if (quietLeft <= 0)
            break;
        const qint64 limitLeft = limitMs - now;
        if (limitLeft <= 0) {
            out.quiet = false;
            break;
        }
        // Short slices: receive() need not look at interrupt() itself.
        const qint64 slice = std::min({quietLeft, limitLeft, static_cast<qint64>(Line::interruptCheckMs)});
        const QByteArray got = line.receive(static_cast<int>(std::max<qint64>(slice, 1)));
        if (!got.isEmpty()) {
            lastByteMs = clock.elapsed();
            out.bytes += got.size();
            keepStale(&out.kept, got);
        }
    }
    out.waitedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    return out;
}
