// Replies, each judged against the request before it, as the driver judges them.
#include "decodertesthelpers.h"

#include "simwire.h"

namespace {

// Requests on their stream, then the reply on its own; the reply's frames.
QVector<DecodedFrame> replyFrames(const QByteArray &requests, const QByteArray &reply)
{
    // Both streams go through one decoder, since the reply is judged by the request it remembers.
    // Empty `requests` leave it with none, which two cases below use.
    LineDecoder line;
    decodeAll(line, Stream::Requests, requests);
    return decodeAll(line, Stream::Replies, reply);
}

// The last word goes out as 58 1B, so a good reply holds an ESC that must not be taken for the
// start of a frame.
const QByteArray eightWords = wordsLowFirst({1, 2, 3, 4, 5, 6, 7, 0x1B58});

TEST(ReplyDecode, JudgedAgainstTheRequestTheyAnswer)
{
    const QByteArray attach = buildAttachFrame().bytes;
    const QByteArray readR = frameBytes(buildReadFrame(plcVar(MemR, 0, 8)));
    const QByteArray readM = frameBytes(buildReadFrame(plcVar(MemM, 0, 2)));
    const QByteArray writeBit = frameBytes(buildWriteFrames(plcVar(MemM, 4, 1, 1, QByteArray(1, 1))));
    const QByteArray sumRead = buildSumReadFrame(plcVar(MemR, 0, 4))[0].bytes;
    const QByteArray goodR = SimWire::dataReply(eightWords);
    struct Case { const char *what; QByteArray request, reply; const char *label; CheckState check; };
    // The reply length follows from the request: 15 bytes plus the data, so 31 for eight words and
    // 23 for the four of the byte-sum read. Byte 30 is therefore the check byte of `goodR`. A
    // reply cut to 20 bytes never got there, hence Absent and not Bad, and an attach reply is
    // Absent because it is not judged by a check. Without a request the check of a data reply can
    // still be good, but its area and address cannot be known.
    const Case cases[] = {
        {"attach", attach, SimWire::attachReply(), "reply attach", CheckState::Absent},
        {"attach, any middle bytes", attach, withByte(SimWire::attachReply(), 5, 0x7F), "reply attach", CheckState::Absent},
        {"attach not accepted", attach, withByte(SimWire::attachReply(), 23, 0), "reply attach: rejected", CheckState::Absent},
        {"words", readR, goodR, "reply read %R1:8, 8 words", CheckState::Good},
        {"bits", readM, SimWire::dataReply(hexBytes("A5 01")), "reply read %M1:16, 16 bits", CheckState::Good},
        {"a byte-sum request is answered alike", sumRead, replyOf(23, eightWords), "reply read %R1:4, 4 words", CheckState::Good},
        {"write", writeBit, SimWire::ackReply(), "ack", CheckState::Good},
        {"a data byte hit", readR, flipped(goodR, 12), "reply read %R1:8, 8 words: bad block check", CheckState::Bad},
        {"the check byte hit", readR, flipped(goodR, 30), "reply read %R1:8, 8 words: bad block check", CheckState::Bad},
        {"cut short", readR, goodR.left(20), "reply read %R1:8: wrong length (31 expected)", CheckState::Absent},
        {"the start byte replaced", readR, rechecked(withByte(goodR, 0, 0x02)), "reply read %R1:8, 8 words: bad start byte",
         CheckState::Good},
        {"no request waits", QByteArray(), SimWire::dataReply(wordsLowFirst({1, 2})), "reply, 19 bytes: no request",
         CheckState::Good},
        {"an attach reply no request waits for", QByteArray(), SimWire::attachReply(), "reply attach: no request",
         CheckState::Absent},
    };
    for (const Case &c : cases) {
        const QVector<DecodedFrame> frames = replyFrames(c.request, c.reply);
        EXPECT_EQ(labels(frames), c.label) << c.what;
        // The labels are compared first, so a wrong number of frames is shown in words before the
        // test stops here.
        ASSERT_EQ(frames.size(), 1) << c.what;
        EXPECT_EQ(frames[0].check, c.check) << c.what;
        // The frame keeps the bytes as they came, damage included, not a repaired copy.
        EXPECT_EQ(frames[0].bytes, c.reply) << c.what;
    }
}

TEST(ReplyDecode, ReadDataAndTheRequestsTermsTravelWithTheReply)
{
    // The reply itself is not asked for its area or address: word 20 of the request comes back as
    // address 21, and the expected length is 15 + 16 = 31.
    const QVector<DecodedFrame> frames =
        replyFrames(frameBytes(buildReadFrame(plcVar(MemAI, 20, 8))), SimWire::dataReply(eightWords));
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].kind, FrameKind::ReadReply);
    EXPECT_EQ(frames[0].memType, MemAI);
    EXPECT_EQ(frames[0].address, 21);
    EXPECT_EQ(frames[0].count, 8);
    EXPECT_EQ(frames[0].data, eightWords);
    EXPECT_EQ(frames[0].expectedLength, 31);
}

// Each reply answers only the request just before it.
TEST(ReplyDecode, AReplyAnswersOneRequest)
{
    LineDecoder line;
    // Both frames of the write are heard before the first ack, which then answers the text
    // message, the last of them.
    decodeAll(line, Stream::Requests, frameBytes(buildWriteFrames(plcVar(MemR, 10, 3, 1, wordsLowFirst({1, 2, 3})))));
    EXPECT_EQ(labels(decodeAll(line, Stream::Replies, SimWire::ackReply())), "ack");
    // The same bytes as before, but the request is used up. With nothing to say what is due, they
    // are a reply of 15 bytes and no longer an ack.
    EXPECT_EQ(labels(decodeAll(line, Stream::Replies, SimWire::ackReply())), "reply, 15 bytes: no request");
}

// A reply longer than its request implies: the frame is the expected length, the rest is
// shown as garbage.
TEST(ReplyDecode, BytesBeyondTheReplyAreGarbage)
{
    // 32 bytes arrive where 31 are due. The reply stays clean, as the extra byte is kept out of it
    // and its check.
    const QVector<DecodedFrame> frames =
        replyFrames(frameBytes(buildReadFrame(plcVar(MemR, 0, 8))), SimWire::dataReply(eightWords) + hexBytes("5A"));
    EXPECT_EQ(labels(frames), "reply read %R1:8, 8 words | garbage, 1 byte");
}

} // namespace
