// The simulator keeps line time in the line's own character format: a
// request's arrival, a reply's bytes and the quiet that ends a request.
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
    struct Case { LineSettings line; qint64 arrival24Us; int silenceMs; };
    const Case cases[] = {
        {format(9600, 'N', 1), 25000, 15},     // 10 bits: 24 bytes in 25 ms
        {format(9600, 'O', 1), 27500, 15},     // 11 bits
        {format(9600, 'E', 2), 30000, 15},     // 12 bits
        {format(1200, 'N', 1), 200000, 33},    // four characters of 8.33 ms
        {format(1200, 'E', 2), 240000, 40},
    };
    for (const Case &c : cases) {
        const int bits = c.line.bitsPerChar();
        EXPECT_EQ(Pacing::arrivalUs(24, c.line), c.arrival24Us) << c.line.baud << " baud, " << bits << " bits";
        EXPECT_EQ(Pacing::silenceMs(c.line), c.silenceMs) << c.line.baud << " baud, " << bits << " bits";
    }
}

TEST(Pacing, ReplyBytesLeaveOneCharacterTimeApart)
{
    const LineSettings line = format(9600, 'N', 1);   // 1041.7 us a character
    struct Case { qint64 elapsedUs; qint64 due; };
    const Case cases[] = {{0, 1}, {1041, 1}, {1042, 2}, {10417, 11}, {24999, 24}, {25000, 25}};
    for (const Case &c : cases)
        EXPECT_EQ(Pacing::bytesDue(c.elapsedUs, line), c.due) << c.elapsedUs;
    EXPECT_DOUBLE_EQ(Pacing::byteDueUs(24, line), 25000.0);
    EXPECT_DOUBLE_EQ(Pacing::byteDueUs(24, format(9600, 'E', 2)), 30000.0);
}

} // namespace
