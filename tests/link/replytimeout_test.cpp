// The reply timeout follows the line's speed unless it is set by hand.
#include "replytimeout.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplyTimeout, FromTheLineUnlessSetByHand)
{
    SessionOptions options;
    // 24 + 35 bytes at 11 bits and 19200 baud: 33.8 ms on the wire.
    EXPECT_EQ(replyTimeoutMs(options, 24, 35), 34 + replyMarginMs);
    // At 50 baud the same exchange takes 13 s: every attach would fail at a fixed 500 ms.
    options.line.settings.baud = 50;
    EXPECT_EQ(replyTimeoutMs(options, 24, 35), 12980 + replyMarginMs);
    // Any length: the longest reply a request can bring.
    EXPECT_GT(replyTimeoutMs(options, 24, -1), replyTimeoutMs(options, 24, 35));
    options.replyTimeoutMs = 200;
    EXPECT_EQ(replyTimeoutMs(options, 24, 35), 200);
}

} // namespace
