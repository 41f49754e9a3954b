/*
 * Computes the end-of-reply gap and the size cap from the line settings.
 */
#include "replyend.h"

#include <algorithm>

int endOfReplyGapMs(const LineSettings &line)
{
    // At 9600 baud with 11 bits: 1145 us a character, 3435 us for three, rounded up to 4 ms.
    const int charUs = line.bitsPerChar() * 1000000 / std::max(line.baud, 1);
    return std::max(minEndOfReplyGapMs, (endOfReplyGapChars * charUs + 999) / 1000);
}

qint64 endOfReplyGapUs(const LineSettings &line)
{
    return std::max<qint64>(minEndOfReplyGapMs * 1000, static_cast<qint64>(endOfReplyGapChars * line.charUs() + 0.5));
}

int replySizeCap(int replyLength) { return std::max(replyLength, 0) + replySurplusLimit; }
