// Frames in time: senders, gaps, turnarounds, unanswered requests, and the figures of them.
#include "framefigures.h"
#include "frametimeline.h"

#include "linedecoder.h"

#include <gtest/gtest.h>

using namespace FrameDecode;

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

// read %R1:1 and its reply carrying 0x1234 (17 bytes, block check last).
QByteArray rechecked(QByteArray r)
{
    // For each byte but the last: XOR, then rotate left by one bit. After 1B the value is 36,
    // after 58 it is DC (36 ^ 58 = 6E, rotated). The result replaces the last byte, so the value
    // written there in the literals does not matter; `r` needs at least one byte.
    quint8 bcc = 0;
    for (int i = 0; i + 1 < r.size(); ++i) {
        bcc ^= quint8(r.at(i));
        bcc = quint8((bcc << 1) | (bcc >> 7));
    }
    r[r.size() - 1] = char(bcc);
    return r;
}

const QByteArray readR1 = rechecked(hex("1B58 0000000000000000 01 08 0000 0100 0000 17 00000000 00"));
// Register data goes low byte first: 0x1234 is 34 12, at offsets 9 and 10.
QByteArray readR1Reply() { return rechecked(hex("1B52 00000000000000 3412 17 00000000 00")); }

// Runs timed chunks through the decoder and the timeline, flushing each chunk as a burst.
struct Chunk { Stream stream; QByteArray bytes; qint64 us; };
QVector<WatchedFrame> watch(const QVector<Chunk> &chunks)
{
    // A flush after each chunk ends the burst, so a reply cut short comes out as a frame at once
    // instead of waiting for bytes of the next chunk. One frame can add two entries, as the
    // timeline puts the notice of an unanswered request before the frame that revealed it.
    LineDecoder decoder;
    FrameTimeline timeline;
    QVector<WatchedFrame> out;
    const auto take = [&](const QVector<DecodedFrame> &frames) {
        for (const DecodedFrame &f : frames)
            out += timeline.add(f);
    };
    for (const Chunk &c : chunks) {
        take(decoder.feed(c.stream, c.bytes, c.us));
        take(decoder.flush(c.stream));
    }
    out += timeline.finish();
    return out;
}

} // namespace

TEST(Timeline, RepliesCarryTheirTurnaroundAndRequestsTheirGap)
{
    const QByteArray request = readR1;
    const QVector<WatchedFrame> frames = watch({
        {Stream::Requests, request, 1000},
        {Stream::Replies, readR1Reply(), 4000},
        {Stream::Requests, request, 10000},
        {Stream::Replies, readR1Reply(), 12500},
    });
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(frames[0].sender, Sender::Panel);
    EXPECT_EQ(frames[0].gapUs, -1);
    EXPECT_EQ(frames[1].sender, Sender::Plc);
    EXPECT_EQ(frames[1].frame.kind, FrameKind::ReadReply);
    EXPECT_EQ(frames[1].turnaroundUs, 3000);
    EXPECT_EQ(frames[2].gapUs, 6000);
    EXPECT_EQ(frames[2].turnaroundUs, -1);
    EXPECT_EQ(frames[3].turnaroundUs, 2500);
    for (const WatchedFrame &w : frames)
        EXPECT_FALSE(w.noReply);
}

TEST(Timeline, ARequestWithoutReplyIsNoticedByTheNextOrTheEnd)
{
    const QByteArray request = readR1;
    const QVector<WatchedFrame> frames = watch({
        {Stream::Requests, request, 0},
        {Stream::Requests, request, 50000},
        {Stream::Replies, readR1Reply(), 52000},
        {Stream::Requests, request, 60000},
    });
    QVector<bool> notices;
    for (const WatchedFrame &w : frames)
        notices << w.noReply;
    // In order: request at 0, its notice, request at 50000, its reply, request at 60000, and the
    // notice from finish(). That is four frames and two notices, and the figures keep them apart.
    EXPECT_EQ(notices, (QVector<bool>{false, true, false, false, false, true}));
    FrameFigures figures;
    for (const WatchedFrame &w : frames)
        figures.add(w);
    EXPECT_EQ(figures.frames(), 4);
    EXPECT_EQ(figures.unanswered(), 2);
}

TEST(Timeline, SharedReceiverTellsSendersByTheFrames)
{
    QByteArray both = readR1 + readR1Reply();
    const QVector<WatchedFrame> frames = watch({{Stream::Both, both, 0}});
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].sender, Sender::Panel);
    EXPECT_EQ(frames[1].sender, Sender::Plc);
    EXPECT_EQ(frames[1].frame.kind, FrameKind::ReadReply);
}

TEST(Figures, CountFaultsAndTurnaroundPercentiles)
{
    const QByteArray request = readR1;
    QByteArray badCheck = readR1Reply();
    // Offset 9 is the first data byte: 34 becomes 74 while the check stays, so only the check is
    // wrong and the length remains 17.
    badCheck[9] = char(badCheck[9] ^ 0x40);
    QVector<Chunk> chunks;
    qint64 t = 0;
    // 100 exchanges with turnarounds of 1..100 ms; one reply corrupt, one cut short.
    for (int i = 1; i <= 100; ++i) {
        chunks.append({Stream::Requests, request, t});
        t += i * 1000;
        const QByteArray reply = i == 10 ? badCheck : i == 20 ? readR1Reply().left(9) : readR1Reply();
        chunks.append({Stream::Replies, reply, t});
        t += 1000;
    }
    FrameFigures figures;
    for (const WatchedFrame &w : watch(chunks))
        figures.add(w);
    EXPECT_EQ(figures.frames(), 200);
    EXPECT_EQ(figures.badChecks(), 1);
    EXPECT_EQ(figures.wrongLengths(), 1);
    EXPECT_EQ(figures.unanswered(), 0);
    // Damaged replies count as answers and their turnarounds stay in the list, so it holds 1 to
    // 100 ms and the 50th value is 50 ms.
    EXPECT_EQ(figures.turnaroundPercentileUs(50), 50000);
    EXPECT_EQ(figures.turnaroundPercentileUs(99), 99000);
    // 24 + 17 bytes per exchange at 1 ms a character over the whole watch.
    const FrameFigures::Utilisation u = figures.utilisation(1000.0);
    ASSERT_TRUE(u.known);
    // 4092 bytes in 5150000 µs: the last reply is at 5149000 and the watch is taken to end 1000 µs
    // later. The load comes to about 0.79.
    EXPECT_NEAR(u.total, (100 * 24 + 99 * 17 + 9) * 1000.0 / (t - 1000 + 1000), 1e-9);
    EXPECT_NEAR(u.total, u.panel + u.plc, 1e-9);
    EXPECT_FALSE(FrameFigures().utilisation(1000.0).known);
    EXPECT_EQ(FrameFigures().turnaroundPercentileUs(50), -1);
}
