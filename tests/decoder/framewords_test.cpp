// The words of a decoded frame, the same for every output that shows it.
#include "decodertesthelpers.h"
#include "framewords.h"

#include "frames.h"

TEST(FrameWords, SayWhatEachFrameIsInStableWords)
{
    // Word 4 counted from 0 becomes address 5, since the words count from 1.
    const QByteArray read = buildReadFrame(plcVar(MemR, 4, 10))[0].bytes;
    // A byte-sum read of bit memory counts bytes: two of them, sixteen bits.
    const QByteArray sumRead = buildSumReadFrame(plcVar(MemM, 8, 2))[0].bytes;
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *kind, *framing;
        // False for a frame that points at no memory; the area is then empty, and address and
        // count are 0.
        bool namesArea;
        const char *area;
        qint64 address;
        int count;
        const char *check;
        QStringList problems;
    };
    // A broken check changes `check` and `problems` and leaves the other words as they are for the
    // good frame. Garbage has no check to judge, so it reads "absent" with no problem listed, and
    // its framing still says "snpx".
    const Case cases[] = {
        {"a read", read, "read", "snpx", true, "%R", 5, 10, "good", {}},
        {"a read with a broken check", withBadLast(read), "read", "snpx", true, "%R", 5, 10, "bad", {QStringLiteral("bad-check")}},
        {"an attach", buildAttachFrame().bytes, "attach", "snpx", false, "", 0, 0, "good", {}},
        {"a byte-sum read", sumRead, "read", "sum", true, "%M", 9, 16, "good", {}},
        {"garbage", QByteArray::fromHex("AABBCC"), "garbage", "snpx", false, "", 0, 0, "absent", {}},
    };
    for (const Case &c : cases) {
        const QVector<DecodedFrame> frames = decodeAll(Stream::Requests, c.bytes);
        // Stops the test before frames[0] is read from an empty list.
        ASSERT_EQ(frames.size(), 1) << c.what;
        const FrameWords w = frameWords(frames[0]);
        EXPECT_EQ(w.label, frameLabel(frames[0])) << c.what;
        EXPECT_EQ(w.kind, QLatin1String(c.kind)) << c.what;
        EXPECT_EQ(w.framing, QLatin1String(c.framing)) << c.what;
        EXPECT_EQ(w.namesArea, c.namesArea) << c.what;
        EXPECT_EQ(w.area, QLatin1String(c.area)) << c.what;
        EXPECT_EQ(w.address, c.address) << c.what;
        EXPECT_EQ(w.count, c.count) << c.what;
        EXPECT_EQ(w.check, QLatin1String(c.check)) << c.what;
        EXPECT_EQ(w.problems, c.problems) << c.what;
        // The same bytes in two spellings: AA BB CC is "AABBCC" packed and "AA BB CC" spaced, both
        // in capitals.
        EXPECT_EQ(w.packedHex, QString::fromLatin1(c.bytes.toHex().toUpper())) << c.what;
        EXPECT_EQ(w.hex, QString::fromLatin1(c.bytes.toHex(' ').toUpper())) << c.what;
    }
}
