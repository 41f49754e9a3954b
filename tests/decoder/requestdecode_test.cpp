// Requests as the driver builds them, decoded: what they ask in the host's terms, and the reply
// they call for, which must be the length and data the driver itself expects.
#include "decodertesthelpers.h"

#include "areaaddress.h"

namespace {

struct RequestCase {
    // Names the case in the messages, as the labels alone may not tell two cases apart.
    const char *what;
    FrameList frames;
    const char *labels;     // of all frames, joined by " | "
    FrameKind kind;         // of the first frame
    int memType;
    qint64 address;         // host's terms, from 1
    int count;
    // Taken from the last frame because a write of several words carries its data in the text
    // message, not in the X-request.
    QByteArray data;        // of the last frame
};

// The reply length and data length the decoder derives must be those the driver's frame expects.
void expectSameReply(const DecodedFrame &decoded, const SendFrame &built, const char *what)
{
    EXPECT_EQ(decoded.replyLength, built.replyLength) << what;
    // An offset of 0 marks a reply without data, for which the driver's data length is not
    // compared.
    if (built.replyDataOffset != 0) {
        EXPECT_EQ(decoded.replyDataLength, built.replyDataLength) << what;
    }
}

// Decodes all frames of the case as one run of bytes, then holds the first frame against the terms
// of the request and each frame against the one the driver built.
void checkRequests(const RequestCase &c, Stream stream)
{
    const QVector<DecodedFrame> frames = decodeAll(stream, frameBytes(c.frames));
    EXPECT_EQ(labels(frames), c.labels) << c.what;
    // Guards the indexing below. A failed ASSERT leaves this function, not the test that calls it,
    // so the other cases still run.
    ASSERT_EQ(frames.size(), c.frames.size()) << c.what;
    const DecodedFrame &first = frames.first();
    EXPECT_EQ(first.kind, c.kind) << c.what;
    EXPECT_EQ(first.memType, c.memType) << c.what;
    EXPECT_EQ(first.address, c.address) << c.what;
    EXPECT_EQ(first.count, c.count) << c.what;
    EXPECT_EQ(frames.last().data, c.data) << c.what;
    for (int i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].check, CheckState::Good) << c.what;
        EXPECT_EQ(frames[i].problems, 0u) << c.what;
        EXPECT_EQ(frames[i].bytes, c.frames[i].bytes) << c.what;
        expectSameReply(frames[i], c.frames[i], c.what);
    }
}

TEST(RequestDecode, SnpxRequestsOfTheDriverInTheHostsTerms)
{
    // The driver counts from 0 and the host from 1, so word 4 is %AQ5. The block of %M from bit 5
    // begins in byte 0, so two bytes cover bits 1 to 16. A bit written with value 2 comes back as
    // 0: the data is what the frame says, not what the caller passed.
    const RequestCase cases[] = {
        {"attach", {buildAttachFrame()}, "attach", FrameKind::Attach, -1, 0, 0, {}},
        {"words of %R from word 0", buildReadFrame(plcVar(MemR, 0, 10)), "read %R1:10",
         FrameKind::Read, MemR, 1, 10, {}},
        {"one word of %AQ", buildReadFrame(plcVar(MemAQ, 4, 1)), "read %AQ5", FrameKind::Read, MemAQ, 5, 1, {}},
        // Bit memory goes by whole bytes: the block of bit 16 is bits 17..24 as the host counts.
        {"a byte of %I from bit 16", buildReadFrame(plcVar(MemI, 16, 1)), "read %I17:8",
         FrameKind::Read, MemI, 17, 8, {}},
        {"a block of %M starting inside a byte", buildReadFrame(plcVar(MemM, 5, 2)), "read %M1:16",
         FrameKind::Read, MemM, 1, 16, {}},
        {"bit on", buildWriteFrames(plcVar(MemM, 4, 1, 1, QByteArray(1, 1))), "write %M5 = 1",
         FrameKind::Write, MemM, 5, 1, QByteArray(1, 1)},
        {"bit off for any value but 1", buildWriteFrames(plcVar(MemQ, 0, 1, 1, QByteArray(1, 2))),
         "write %Q1 = 0", FrameKind::Write, MemQ, 1, 1, QByteArray(1, 0)},
        {"one word", buildWriteFrames(plcVar(MemR, 100, 1, 1, wordsLowFirst({0x1234}))),
         "write %R101 = 0x1234", FrameKind::Write, MemR, 101, 1, wordsLowFirst({0x1234})},
        {"three words and their text message", buildWriteFrames(plcVar(MemR, 10, 3, 1, wordsLowFirst({1, 2, 3}))),
         "write %R11:3 | write %R11:3 (data)", FrameKind::Write, MemR, 11, 3, wordsLowFirst({1, 2, 3})},
    };
    for (const RequestCase &c : cases) {
        checkRequests(c, Stream::Requests);
        // On a shared line the text message follows its X-request with no ack between, and must
        // not be mistaken for the reply that is due.
        checkRequests(c, Stream::Both);
    }
}

TEST(RequestDecode, WorkedFramesOfTheLayout)
{
    struct Case { const char *hex; const char *label; };
    // Numbers go low byte first, from byte 12 the address and from byte 14 the count. 64 00 is
    // word 100, so %R101, and its value 34 12 reads 0x1234. For a read of %I, 02 00 is byte 2, so
    // bit 2 * 8 + 1 = 17; for a bit write, 05 00 is the bit itself, so %M6. In the long write 0E
    // announces 14 bytes of text. The byte-sum frame opens with its length, 16 hex for 22 bytes,
    // and ends with the low byte of the sum of the rest, 28 hex.
    const Case cases[] = {
        {"1B 58 00 00 00 00 00 00 00 00 01 08 00 00 0A 00 00 00 17 00 00 00 00 CD", "read %R1:10"},
        {"1B 58 00 00 00 00 00 00 00 00 01 10 02 00 01 00 00 00 17 00 00 00 00 4A", "read %I17:8"},
        {"1B 58 00 00 00 00 00 00 00 00 02 08 64 00 01 00 34 12 17 00 00 00 00 06", "write %R101 = 0x1234"},
        {"1B 58 00 00 00 00 00 00 00 00 02 4C 05 00 01 00 FF 00 17 00 00 00 00 28", "write %M6 = 1"},
        {"1B 58 00 00 00 00 00 00 00 00 02 08 0A 00 03 00 00 00 17 54 0E 00 00 DA"
         "1B 54 01 00 02 00 03 00 17 00 00 00 00 49", "write %R11:3 | write %R11:3 (data)"},
        {"16 01 00 01 01 00 0B 00 00 00 00 00 04 00 00 00 00 00 00 00 00 28", "sum read %R1:4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(labels(decodeAll(Stream::Requests, hexBytes(c.hex))), c.label) << c.hex;
}

TEST(RequestDecode, EveryMemoryTypeReadAndWritten)
{
    for (int m = 0; m < MemTypeCount; ++m) {
        const std::string area = areaName(m).toStdString();
        // Address 8 starts a byte, so bit areas and word areas both begin at 9 as the host counts.
        // The two units are then 16 bits or 2 words.
        const QVector<DecodedFrame> read = decodeAll(Stream::Requests, frameBytes(buildReadFrame(plcVar(m, 8, 2))));
        ASSERT_EQ(read.size(), 1) << m;
        EXPECT_EQ(read[0].memType, m);
        EXPECT_EQ(label(read[0]), "read " + area + (isBitArea(m) ? "9:16" : "9:2"));

        // One bit or one word fits into the X-request itself, so the write is a single frame with
        // no text message after it.
        const QByteArray value = isBitArea(m) ? QByteArray(1, 1) : wordsLowFirst({7});
        const QVector<DecodedFrame> write =
            decodeAll(Stream::Requests, frameBytes(buildWriteFrames(plcVar(m, 8, 1, 1, value))));
        ASSERT_EQ(write.size(), 1) << m;
        EXPECT_EQ(write[0].memType, m);
        EXPECT_EQ(label(write[0]), "write " + area + (isBitArea(m) ? "9 = 1" : "9 = 0x0007"));
    }
}

TEST(RequestDecode, SumFramesOfTheDriver)
{
    struct Case {
        const char *what;
        QVector<SendFrame> frames;
        const char *label;
        int memType;
        qint64 address;
        int count;
        QByteArray data;
    };
    // 246 bytes of data, enough to push the frame past 255. The word 27 also puts an ESC, 1B hex,
    // among them.
    QByteArray manyWords;
    for (int i = 0; i < 123; ++i)
        manyWords += wordsLowFirst({quint16(i)});
    const Case cases[] = {
        {"words", buildSumReadFrame(plcVar(MemR, 0, 4)), "sum read %R1:4", MemR, 1, 4, {}},
        {"bytes of bit memory", buildSumReadFrame(plcVar(MemG, 16, 5)), "sum read %G17:40", MemG, 17, 40, {}},
        {"a bit", buildSumWriteFrame(plcVar(MemT, 2, 1, 1, QByteArray(1, 1))), "sum write %T3 = 1", MemT, 3, 1, QByteArray(1, 1)},
        {"two words", buildSumWriteFrame(plcVar(MemAI, 0, 2, 1, wordsLowFirst({5, 6}))), "sum write %AI1:2", MemAI, 1, 2,
         wordsLowFirst({5, 6})},
        // 22 + 246 bytes: the length byte wraps to 12.
        {"longer than the length byte", buildSumWriteFrame(plcVar(MemR, 0, 123, 1, manyWords)), "sum write %R1:123",
         MemR, 1, 123, manyWords},
    };
    for (const Case &c : cases) {
        // With Either the decoder also has to tell that the bytes are not an X-request, and must
        // reach the same result as when it is told.
        for (RequestFraming framing : {RequestFraming::Sum, RequestFraming::Either}) {
            const QVector<DecodedFrame> frames = decodeAll(Stream::Requests, c.frames[0].bytes, framing);
            ASSERT_EQ(frames.size(), 1) << c.what;
            const DecodedFrame &f = frames[0];
            EXPECT_EQ(label(f), c.label) << c.what;
            EXPECT_EQ(f.framing, Framing::Sum) << c.what;
            EXPECT_EQ(f.memType, c.memType) << c.what;
            EXPECT_EQ(f.address, c.address) << c.what;
            EXPECT_EQ(f.count, c.count) << c.what;
            EXPECT_EQ(f.data, c.data) << c.what;
            EXPECT_EQ(f.check, CheckState::Good) << c.what;
            // The ids the driver puts into each byte-sum frame must be read back from their places
            // unchanged.
            EXPECT_EQ(f.hostId0, SumIds::hostId0) << c.what;
            EXPECT_EQ(f.deviceNo, SumIds::deviceNo) << c.what;
            EXPECT_EQ(f.station, SumIds::station) << c.what;
            EXPECT_EQ(f.param1, quint32(SumIds::param1)) << c.what;
            EXPECT_EQ(f.param2, quint32(SumIds::param2)) << c.what;
            expectSameReply(f, c.frames[0], c.what);
        }
    }
    // SNP-X alone takes no byte-sum frame.
    EXPECT_EQ(labels(decodeAll(Stream::Requests, buildSumReadFrame(plcVar(MemR, 0, 4))[0].bytes, RequestFraming::Snpx)),
              "garbage, 22 bytes");
}

// X-requests with fields no PLC serves are still shown for what they are.
TEST(RequestDecode, RequestsAPlcWouldNotServe)
{
    // Takes a copy and writes the check over the 23 bytes before it. With the check good, the
    // changed field is the one thing left to complain about; otherwise a bad block check would
    // join the label.
    const auto withBcc = [](QByteArray f) {
        f[23] = char(computeBcc(f.constData(), 23));
        return f;
    };
    QByteArray badCode = buildAttachFrame().bytes;
    badCode[10] = 0x05;
    QByteArray badSelector = buildReadFrame(plcVar(MemR, 0, 1))[0].bytes;
    badSelector[11] = 0x33;
    QByteArray fiveBits = buildWriteFrames(plcVar(MemM, 0, 1, 1, QByteArray(1, 1)))[0].bytes;
    // Byte 14 holds the count, and a bit write sets one bit. The label still shows %M1 = 1 and
    // flags the frame as malformed.
    fiveBits[14] = 5;
    QByteArray wrongText = buildWriteFrames(plcVar(MemR, 0, 3, 1, wordsLowFirst({1, 2, 3})))[0].bytes;
    // Byte 20 holds the announced text length: three words need 8 + 6 = 14 bytes, and this says
    // 16.
    wrongText[20] = 0x10;
    struct Case { const char *what; QByteArray bytes; const char *label; };
    // An unknown code or selector is shown by its raw values, as no area or address can be drawn
    // from it. The two malformed writes are known well enough to keep their usual label.
    const Case cases[] = {
        {"unknown code", withBcc(badCode), "unknown request (code 0x05, selector 0x00)"},
        {"unknown selector", withBcc(badSelector), "unknown request (code 0x01, selector 0x33)"},
        {"a bit write of five bits", withBcc(fiveBits), "write %M1 = 1: malformed"},
        {"a text length that is not the count's", withBcc(wrongText), "write %R1:3: malformed"},
    };
    for (const Case &c : cases) {
        const QVector<DecodedFrame> frames = decodeAll(Stream::Requests, c.bytes);
        EXPECT_EQ(labels(frames), c.label) << c.what;
    }
}

} // namespace
