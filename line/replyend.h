// Where a reply ends, stated once for every backend and the analyser: the
// quiet after its bytes that ends a reply of unknown length, and the most
// bytes a reply may grow to on a babbling line.
#ifndef SNPXLINE_REPLYEND_H
#define SNPXLINE_REPLYEND_H

#include "linesettings.h"

// A reply of unknown length ends after this many quiet character times,
// never sooner than minEndOfReplyGapMs (a pty or a fast line moves bytes at once).
constexpr int endOfReplyGapChars = 3;
constexpr int minEndOfReplyGapMs = 2;

// The gap on a serial line of these settings, in whole milliseconds (rounded up).
int endOfReplyGapMs(const LineSettings &line);
// The same gap to the microsecond, for judging captured timestamps.
qint64 endOfReplyGapUs(const LineSettings &line);

// A babbling line must not grow a reply without bound: past its length, at
// most this many bytes are kept.
constexpr int replySurplusLimit = 4096;

// The most bytes a reply of `replyLength` (-1 unknown) is kept to.
int replySizeCap(int replyLength);

#endif
