// How a backend collects one reply from whatever brings its bytes: the
// rule of Line::collect(), written once.
#ifndef SNPXHOST_REPLYCOLLECTOR_H
#define SNPXHOST_REPLYCOLLECTOR_H

#include "replyend.h"

#include <QtCore/QByteArray>

#include <functional>

struct ReplySource {
    std::function<bool(int ms)> waitForBytes;        // true when bytes came within ms
    // Appends what has come, at most `room` bytes; the rest is thrown away.
    std::function<void(QByteArray *into, int room)> take;
};

// Line::collect() over `source`, with the backend's end-of-reply gap; the
// reply is kept to replySizeCap(). A
// source's wait returns false once the line was interrupted.
QByteArray collectReply(const ReplySource &source, int replyLength, int timeoutMs, int gapMs, int *firstByteMs);

#endif
