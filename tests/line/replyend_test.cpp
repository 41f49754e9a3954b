// Where a reply ends: the gap after it on lines of several formats, and the
// cap on its size that the collector holds every backend to, the pty's too.
#include "ptyline.h"
#include "replycollector.h"
#include "replyend.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

LineSettings settingsOf(int baud, char parity, int dataBits, int stopBits)
{
    LineSettings line;
    line.baud = baud;
    line.parity = parity;
    line.dataBits = dataBits;
    line.stopBits = stopBits;
    return line;
}

} // namespace

TEST(ReplyEnd, GapIsThreeCharacterTimesAndNeverUnderTwoMs)
{
    struct Case { LineSettings line; int ms; qint64 us; };
    const Case cases[] = {
        {settingsOf(19200, 'O', 8, 1), 2, 2000},       // 11 bits: 1.72 ms, held at the least gap
        {settingsOf(9600, 'O', 8, 1), 4, 3438},        // 3.44 ms, rounded up to whole ms
        {settingsOf(1200, 'N', 8, 1), 25, 25000},      // 10 bits
        {settingsOf(300, 'E', 7, 2), 110, 110000},     // 11 bits, slow
        {settingsOf(115200, 'N', 8, 1), 2, 2000},      // fast: the least gap
    };
    for (const Case &c : cases) {
        EXPECT_EQ(endOfReplyGapMs(c.line), c.ms) << c.line.baud;
        EXPECT_EQ(endOfReplyGapUs(c.line), c.us) << c.line.baud;
    }
}

TEST(ReplyEnd, SizeCapIsTheLengthPlusTheSurplusLimit)
{
    EXPECT_EQ(replySizeCap(-1), replySurplusLimit);
    EXPECT_EQ(replySizeCap(0), replySurplusLimit);
    EXPECT_EQ(replySizeCap(300), 300 + replySurplusLimit);
}

// A source that always has more than any reply: the collector asks for no
// more than the cap leaves room for, and returns no more.
TEST(ReplyEnd, CollectorHoldsAFloodToTheCap)
{
    int largestRoom = 0;
    ReplySource flood;
    flood.waitForBytes = [](int) { return true; };
    flood.take = [&](QByteArray *into, int room) {
        largestRoom = std::max(largestRoom, room);
        into->append(QByteArray(std::min(room, 1000), 'x'));
    };
    for (const int length : {-1, 10}) {
        largestRoom = 0;
        const QByteArray reply = collectReply(flood, length, 1000, 2, nullptr);
        EXPECT_LE(largestRoom, replySizeCap(length)) << length;
        // Known length: the first read completes it, its surplus shows; unknown: read to the cap.
        EXPECT_EQ(reply.size(), length < 0 ? replySizeCap(length) : 1000) << length;
    }
}

// The pty backend caps a reply as the collector does, on a real
// pseudo-terminal: a panel that sends without pause gets no more than the
// cap into one reply.
TEST(ReplyEnd, PtyLineCollectsAsEveryBackendDoes)
{
    PtyLine line;
    LineError error;
    ASSERT_TRUE(line.open(&error)) << error.text.toStdString();
    const int panel = ::open(QFile::encodeName(line.slavePath()).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(panel, 0);
    struct termios raw = {};
    ASSERT_EQ(tcgetattr(panel, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(panel, TCSANOW, &raw), 0);

    // Three caps' worth, written until the line is closed under the writer.
    std::thread flood([panel] {
        const QByteArray bytes(3 * replySurplusLimit, 'U');
        int sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::write(panel, bytes.constData() + sent, size_t(bytes.size() - sent));
            if (n <= 0)
                return;
            sent += static_cast<int>(n);
        }
    });
    const QByteArray reply = line.collect(-1, 5000);
    line.close();   // a writer held by a full pty fails now
    flood.join();
    ::close(panel);
    EXPECT_EQ(reply.size(), replySizeCap(-1));
}
