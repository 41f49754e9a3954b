#include "replytimeout.h"

#include "framebytes.h"

#include <algorithm>
#include <cmath>

namespace {

// A reply of unknown length: take the longest a read of one request brings back.
constexpr int longestReply = snpx::kReplyOverhead + 2 * snpx::kMaxWordsPerWrite;

} // namespace

int replyTimeoutMs(const SessionOptions &options, int sendBytes, int replyLength)
{
    if (options.replyTimeoutMs > 0)
        return options.replyTimeoutMs;
    const int reply = replyLength < 0 ? longestReply : replyLength;
    const double wire = options.line.settings.transferMs(static_cast<quint64>(std::max(sendBytes, 0) + reply));
    return static_cast<int>(std::ceil(wire)) + replyMarginMs;
}

int shortestReplyTimeoutMs(const SessionOptions &options)
{
    return replyTimeoutMs(options, snpx::kXRequestSize, snpx::kReplyOverhead + 2);
}

int longestReplyTimeoutMs(const SessionOptions &options)
{
    const int longestRead = snpx::kReplyOverhead + 2 * std::max(options.blockSize, 1);
    return replyTimeoutMs(options, snpx::kXRequestSize, longestRead);
}
