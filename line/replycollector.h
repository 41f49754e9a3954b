// How a backend collects one reply from whatever brings its bytes: the
// rule of Line::collect(), written once.
#ifndef SNPXHOST_REPLYCOLLECTOR_H
#define SNPXHOST_REPLYCOLLECTOR_H

#include <QtCore/QByteArray>

#include <functional>

struct ReplySource {
    std::function<bool(int ms)> waitForBytes;        // true when bytes came within ms
    std::function<void(QByteArray *into)> take;      // appends what has come
};

// A babbling line must not grow a reply without bound.
constexpr int replySurplusLimit = 4096;

// Line::collect() over `source`, with the backend's end-of-reply gap. A
// source's wait returns false once the line was interrupted.
QByteArray collectReply(const ReplySource &source, int replyLength, int timeoutMs, int gapMs, int *firstByteMs);

#endif
