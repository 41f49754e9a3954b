// The serial line's reply collection on a real pty: a reply of known length
// ends with its bytes, one of unknown length at the gap after them (never at
// the quiet before its first byte), and surplus that follows a complete reply
// is counted before the next transmit; a request larger than the device takes
// at once still goes out whole.
#include "rawpty.h"
#include "serialportline.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray bytesOf(int count, char first = 'a')
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out.append(static_cast<char>(first + i % 26));
    return out;
}

class ReplyCollect : public ::testing::Test {
protected:
    void SetUp() override { openLine(19200); }
    void TearDown() override
    {
        line.reset();
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void openLine(int baud)
    {
        QString path;
        master = openRawPty(&path);
        ASSERT_GE(master, 0);
        LineSettings settings;
        settings.baud = baud;
        line = std::make_unique<SerialPortLine>(path, settings);
        LineError error;
        ASSERT_TRUE(line->open(&error)) << error.text.toStdString();
    }
    void peerSends(const QByteArray &bytes)
    {
        ASSERT_EQ(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // The pty hands bytes over asynchronously: count until `expected` are in, or a while has passed.
    int discardUntil(int expected)
    {
        int discarded = 0;
        for (int tries = 0; tries < 100 && discarded < expected; ++tries) {
            discarded += line->discardInput();
            if (discarded < expected)
                QThread::msleep(10);
        }
        return discarded;
    }

    int master = -1;
    std::unique_ptr<SerialPortLine> line;
};

TEST_F(ReplyCollect, KnownLengthEndsWithItsBytesUnknownAtTheGap)
{
    struct Case { const char *name; int sent; int replyLength; int timeoutMs; int collected; };
    const Case cases[] = {
        {"complete", 35, 35, 5000, 35},
        {"surplus that came with it", 38, 35, 5000, 38},
        {"partial at the timeout", 10, 35, 100, 10},
        {"nothing at the timeout", 0, 35, 100, 0},
        {"unknown length", 10, -1, 5000, 10},
        {"nothing expected", 0, 0, 5000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peerSends(bytesOf(c.sent));
        int firstByteMs = -2;
        const QByteArray reply = line->collect(c.replyLength, c.timeoutMs, &firstByteMs);
        EXPECT_EQ(reply, bytesOf(c.collected));
        EXPECT_EQ(firstByteMs >= 0, c.collected > 0) << firstByteMs;
        EXPECT_EQ(line->discardInput(), 0);
    }
}

TEST_F(ReplyCollect, SurplusAfterACompleteReplyIsCountedBeforeTheNextTransmit)
{
    const QByteArray request = bytesOf(24, 'A');
    LineError error;
    ASSERT_TRUE(line->transmit(request, 1000, &error)) << error.text.toStdString();
    char got[64] = {};
    ASSERT_EQ(::read(master, got, sizeof got), request.size());
    EXPECT_EQ(QByteArray(got, request.size()), request);

    peerSends(bytesOf(35));
    EXPECT_EQ(line->collect(35, 5000), bytesOf(35));
    peerSends(bytesOf(3, 'x'));
    EXPECT_EQ(discardUntil(3), 3);
    // The next reply starts clean.
    peerSends(bytesOf(17, 'k'));
    EXPECT_EQ(line->collect(17, 5000), bytesOf(17, 'k'));
}

// At 110 baud the gap is 300 ms: bytes that follow 20 ms later belong to the same reply.
TEST_F(ReplyCollect, UnknownLengthTakesEveryChunkBeforeTheGap)
{
    TearDown();
    openLine(110);
    ASSERT_GE(line->endOfReplyGapMs(), 250);
    std::thread peer([this] {
        peerSends(bytesOf(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        peerSends(bytesOf(10, 'k'));
    });
    const QByteArray reply = line->collect(-1, 5000);
    peer.join();
    EXPECT_EQ(reply, bytesOf(10) + bytesOf(10, 'k'));
}

// A PLC that takes its time to answer: the first byte comes 50 ms after collection began, far
// longer than the gap that ends a reply at 19200 baud. The quiet before a reply is the
// timeout's to judge, not the gap's: the reply is collected whole.
TEST_F(ReplyCollect, AReplyWhoseFirstByteComesLateIsCollectedWhole)
{
    const std::chrono::milliseconds late(50);
    ASSERT_LT(line->endOfReplyGapMs(), late.count() / 5);
    struct Case { const char *name; int replyLength; };
    const Case cases[] = {{"unknown length", -1}, {"known length", 35}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray reply;
        int firstByteMs = 0;
        // Only a first byte that came after collection began tells; on a loaded machine the
        // peer may write before this thread is back in collect(), and the case runs again.
        for (int attempt = 0; attempt < 5 && firstByteMs == 0; ++attempt) {
            std::thread peer([this, late] {
                std::this_thread::sleep_for(late);
                peerSends(bytesOf(35));
            });
            reply = line->collect(c.replyLength, 5000, &firstByteMs);
            peer.join();
            if (reply.size() < 35) {   // what a collector that ended early left on the line
                EXPECT_EQ(discardUntil(35 - reply.size()), 35 - reply.size());
            }
        }
        EXPECT_GT(firstByteMs, 0);
        EXPECT_EQ(reply, bytesOf(35));
    }
}

// The write goes straight to the descriptor: one the device cannot take at
// once waits for room and goes on, and a peer gone fails the line for good.
TEST_F(ReplyCollect, TransmitWaitsForRoomAndFailsForGoodWhenThePeerIsGone)
{
    TearDown();
    openLine(4000000);
    const QByteArray request = bytesOf(256 * 1024, 'A');
    QByteArray got;
    std::thread peer([&] {
        char chunk[4096];
        while (got.size() < request.size()) {
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            got.append(chunk, int(n));
        }
    });
    LineError error;
    EXPECT_TRUE(line->transmit(request, 5000, &error)) << error.text.toStdString();
    peer.join();
    EXPECT_EQ(got, request);
    EXPECT_FALSE(line->fatalError().failed());

    ::close(master);
    master = -1;
    EXPECT_FALSE(line->transmit(bytesOf(24), 1000, &error));
    EXPECT_EQ(error.kind, LineError::Kind::IoError);
    EXPECT_TRUE(error.text.startsWith(QLatin1String("write failed"))) << error.text.toStdString();
    EXPECT_TRUE(line->fatalError().failed());
}

} // namespace
