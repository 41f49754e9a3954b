#include "replycollector.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>

QByteArray collectReply(const ReplySource &source, int replyLength, int timeoutMs, int gapMs, int *firstByteMs)
{
    QByteArray reply;
    int firstByte = -1;
    QElapsedTimer clock;
    clock.start();
    const auto take = [&] {
        source.take(&reply);
        if (firstByte < 0 && !reply.isEmpty())
            firstByte = static_cast<int>(clock.elapsed());
    };
    take();
    const int limit = std::max(replyLength, 0) + replySurplusLimit;
    while (reply.size() < limit) {
        const bool complete = replyLength > 0 ? reply.size() >= replyLength : !reply.isEmpty() || replyLength == 0;
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (!complete && left <= 0)
            break;
        // Once the reply is complete, only the gap: surplus bytes that
        // follow at once make it a reply of the wrong length.
        if (!source.waitForBytes(complete ? gapMs : left))
            break;
        take();
    }
    if (firstByteMs)
        *firstByteMs = firstByte;
    return reply.left(limit);
}
