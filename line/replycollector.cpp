#include "replycollector.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>

QByteArray collectReply(const ReplySource &source, int replyLength, int timeoutMs, int gapMs, int *firstByteMs)
{
    QByteArray reply;
    int firstByte = -1;
    QElapsedTimer clock;
    clock.start();
    const int limit = replySizeCap(replyLength);
    const auto take = [&] {
        source.take(&reply, std::max(0, limit - reply.size()));
        if (firstByte < 0 && !reply.isEmpty())
            firstByte = static_cast<int>(clock.elapsed());
    };
    take();
    // A reply of known length is complete as soon as its bytes are in: what
    // follows is counted as discarded before the next transmit. Only a reply
    // of unknown length ends at the gap after its bytes.
    while (reply.size() < limit && (replyLength < 0 || reply.size() < replyLength)) {
        const bool gapEnds = replyLength < 0 && !reply.isEmpty();
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (!gapEnds && left <= 0)
            break;
        if (!source.waitForBytes(gapEnds ? gapMs : left))
            break;
        take();
    }
    if (firstByteMs)
        *firstByteMs = firstByte;
    return reply.left(limit);
}
