// Reading captures: trace lines in today's form and with a label, hex text, raw bytes.
#include "captureinput.h"

#include <gtest/gtest.h>

using FrameDecode::Stream;

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

} // namespace

TEST(TraceLine, FindsTheHexRunWhateverSurroundsIt)
{
    const struct {
        const char *line;
        Stream stream;
        qint64 timeUs;
        const char *bytes;
    } cases[] = {
        // The poll's trace as it is.
        {"    0.0001 > 1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 79", Stream::Requests, 100,
         "1B58000000000000000000000000000000001700000000 79"},
        {"    0.0468 < 1B 52 00 17 00 00 00 00 69  [result 1 good]", Stream::Replies, 46800, "1B5200170000000069"},
        // A label before the hex, with tokens that look like hex pairs in it.
        {"  1.5 > read %R1:10  1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD", Stream::Requests,
         1500000, "1B580000000000000000010800000A0000001700000000CD"},
        {"  2.000001 < reply read %R1:10, 10 words  1B 52 00 17 00 00 00 00 5E  [turnaround 3.10 ms]", Stream::Replies,
         2000001, "1B52001700000000 5E"},
        {"  0.25 < ack 1B 52 00 17 00 00 00 00 6E  good", Stream::Replies, 250000, "1B52001700000000 6E"},
        // An extra field between the time and the marker.
        {"0.5 #7 > 1B 58", Stream::Requests, 500000, "1B58"},
        // The tap's unknown sender.
        {"  0.3 ? garbage, 2 bytes  00 FF", Stream::Both, 300000, "00FF"},
        // A reply that did not come.
        {"    0.5000 < (nothing)  [result 11 timeout]", Stream::Replies, 500000, ""},
    };
    for (const auto &c : cases) {
        CaptureChunk chunk;
        ASSERT_TRUE(parseTraceLine(QString::fromLatin1(c.line), &chunk)) << c.line;
        EXPECT_EQ(chunk.stream, c.stream) << c.line;
        EXPECT_EQ(chunk.timeUs, c.timeUs) << c.line;
        EXPECT_EQ(chunk.bytes, hex(c.bytes)) << c.line;
        EXPECT_TRUE(chunk.burst);
    }
}

TEST(TraceLine, RefusesOtherLines)
{
    for (const char *line : {"", "1B 58 00 17", "read cycles      3", "%R1:4   1 2 3 4", "a b c d > 1B"}) {
        CaptureChunk chunk;
        EXPECT_FALSE(parseTraceLine(QString::fromLatin1(line), &chunk)) << line;
    }
}

TEST(ReadCapture, TellsTheFormatsApart)
{
    const QByteArray trace = "snpx poll: something\n"
                             "    0.0001 > 1B 58 17\n"
                             "    0.0468 < 1B 52 69  [result 1 good]\n";
    const QByteArray hexText = "# two frames\n1B 58 00 17\n1b5200\n\n  17 69  # end\n";
    // An attach and its reply: raw bytes in which a sound frame decodes.
    const QByteArray raw = hex("1B5800000000000000000000000000000000170000000079"
                               "1B5200000000000000000000000000000000170000000069");
    const struct {
        const char *name;
        QByteArray content;
        CaptureFormat format;
        bool timed;
        QVector<QByteArray> chunks;
    } cases[] = {
        {"trace", trace, CaptureFormat::Trace, true, {hex("1B5817"), hex("1B5269")}},
        {"hex", hexText, CaptureFormat::Hex, false, {hex("1B5800171B52001769")}},
        {"raw", raw, CaptureFormat::Raw, false, {raw}},
        {"empty", QByteArray(), CaptureFormat::Hex, false, {QByteArray()}},
    };
    for (const auto &c : cases) {
        Capture capture;
        QString error;
        ASSERT_TRUE(readCapture(c.content, CaptureFormat::Auto, &capture, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(capture.format, c.format) << c.name;
        EXPECT_EQ(capture.timed, c.timed) << c.name;
        ASSERT_EQ(capture.chunks.size(), c.chunks.size()) << c.name;
        for (int i = 0; i < c.chunks.size(); ++i)
            EXPECT_EQ(capture.chunks.at(i).bytes, c.chunks.at(i)) << c.name << " chunk " << i;
    }
    // Text forced to be raw is taken byte for byte.
    Capture capture;
    QString error;
    ASSERT_TRUE(readCapture(hexText, CaptureFormat::Raw, &capture, &error));
    EXPECT_EQ(capture.chunks.at(0).bytes, hexText);
}

TEST(ReadCapture, RefusesWhatIsNotTheFormatWithTheReason)
{
    const QByteArray elfLike = hex("7F454C46020101000000000000000000030003E0001000000");
    const struct { QByteArray content; CaptureFormat format; const char *says; } cases[] = {
        {"1B 58\nhello there\n", CaptureFormat::Auto, "line 2"},
        {"1B 5\n", CaptureFormat::Auto, "odd number"},
        // Binary without one sound frame is no line's bytes (given as raw, it is taken as is).
        {elfLike, CaptureFormat::Auto, "neither a capture file"},
        {"0.001 > 1B 58 17\n", CaptureFormat::Pcap, "not a capture file"},
        {"1B 58 17\n", CaptureFormat::Trace, "no trace line"},
    };
    for (const auto &c : cases) {
        Capture capture;
        QString error;
        EXPECT_FALSE(readCapture(c.content, c.format, &capture, &error)) << c.says;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}
