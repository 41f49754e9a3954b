// The simulator keeps line time in the line's own character format: a
// request's arrival, a reply's bytes and bursts, and the quiet that ends a request.
#include "pacing.h"

#include <gtest/gtest.h>

namespace {

LineSettings format(int baud, char parity, int stopBits)
{
    LineSettings line;
    line.baud = baud;
    line.parity = parity;
    line.stopBits = stopBits;
    return line;
}

TEST(Pacing, FollowsTheCharacterFormat)
{
    struct Case { LineSettings line; qint64 line24Ns; int silenceMs; };
    const Case cases[] = {
        {format(9600, 'N', 1), 25000000, 15},     // 10 bits: 24 bytes in 25 ms
        {format(9600, 'O', 1), 27500000, 15},     // 11 bits
        {format(9600, 'E', 2), 30000000, 15},     // 12 bits
        {format(19200, 'O', 1), 13750000, 15},
        {format(1200, 'N', 1), 200000000, 33},    // four characters of 8.33 ms
        {format(1200, 'E', 2), 240000000, 40},
    };
    for (const Case &c : cases) {
        const int bits = c.line.bitsPerChar();
        EXPECT_EQ(Pacing::lineNs(24, c.line), c.line24Ns) << c.line.baud << " baud, " << bits << " bits";
        EXPECT_EQ(Pacing::silenceMs(c.line), c.silenceMs) << c.line.baud << " baud, " << bits << " bits";
    }
}

TEST(Pacing, LineTimeIsRoundedUpNeverDown)
{
    struct Case { qint64 bytes; LineSettings line; qint64 ns; };
    const Case cases[] = {
        {0, format(19200, 'O', 1), 0},
        {1, format(115200, 'O', 1), 95487},          // 95486.1 ns
        {35, format(19200, 'O', 1), 20052084},       // 20052083.3 ns
        {59, format(115200, 'O', 1), 5633681},       // 5633680.6 ns: a 10-word read both ways
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pacing::lineNs(c.bytes, c.line), c.ns) << c.bytes << " bytes at " << c.line.baud;
}

// A byte counts as due exactly from the moment its line time has passed,
// whatever the speed: one nanosecond sooner it is not.
TEST(Pacing, CharactersAreDueExactlyWhenTheirLineTimeHasPassed)
{
    const LineSettings lines[] = {format(1200, 'E', 2), format(19200, 'O', 1), format(115200, 'N', 1),
                                  format(LineLimits::maxBaud, 'N', 1)};
    constexpr qint64 noLimit = 1000000;
    for (const LineSettings &line : lines) {
        for (qint64 n = 1; n <= 300; ++n) {
            const qint64 at = Pacing::lineNs(n, line);
            ASSERT_EQ(Pacing::charsWithin(at, noLimit, line), n) << line.baud << " baud, byte " << n;
            ASSERT_EQ(Pacing::charsWithin(at - 1, noLimit, line), n - 1) << line.baud << " baud, byte " << n;
        }
        EXPECT_EQ(Pacing::charsWithin(0, noLimit, line), 0);
        EXPECT_EQ(Pacing::charsWithin(-5, noLimit, line), 0);
        EXPECT_EQ(Pacing::charsWithin(Pacing::lineNs(36, line), 35, line), 35) << "capped at the reply";
        // Hours late (a stalled thread) is still just the whole reply.
        EXPECT_EQ(Pacing::charsWithin(qint64(3600) * 1000000000, 35, line), 35);
    }
}

// Bursts make few writes (and few wake-ups of the host), yet the quiet
// between them stays under a host's shortest end-of-reply gap.
TEST(Pacing, BurstsSpanAtMostTheBurstWindowOrOneCharacter)
{
    struct Case { int baud; qint64 chars; };
    const Case cases[] = {{1200, 1}, {9600, 1}, {19200, 2}, {38400, 5}, {115200, 15}, {LineLimits::maxBaud, 545}};
    for (const Case &c : cases) {
        const LineSettings line = format(c.baud, 'O', 1);
        EXPECT_EQ(Pacing::burstChars(line), c.chars) << c.baud;
        const qint64 quietNs = Pacing::lineNs(Pacing::burstChars(line), line);
        EXPECT_TRUE(quietNs <= Pacing::burstWindowNs || Pacing::burstChars(line) == 1) << c.baud;
    }
}

} // namespace
