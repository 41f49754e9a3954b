// decodeFrame on its own: what it says of the bytes at hand, and how the context decides.
#include "decodertesthelpers.h"

#include "simwire.h"

namespace {

// An X-request of 24 bytes. Its reply takes 31: 15 bytes around the data and 16 for the eight
// words. The cases below lean on both lengths.
const QByteArray readR0x8 = frameBytes(buildReadFrame(plcVar(MemR, 0, 8)));

// Decodes one whole request and steps an empty context by it, which leaves the state in which its
// reply, or the text message it announces, is due. The status is not checked here, so `request`
// must be a frame that decodes under a default context.
DecodeContext waitingFor(const QByteArray &request)
{
    const DecodeResult r = decodeFrame(request.constData(), request.size(), Stream::Requests, DecodeContext(), true);
    return advanceContext(DecodeContext(), r.frame);
}

TEST(DecodeFrame, StatusOfTheBytesAtHand)
{
    DecodeContext snpxOnly;
    snpxOnly.framing = RequestFraming::Snpx;
    const QByteArray reply = SimWire::dataReply(QByteArray(16, '\0'));
    struct Case {
        const char *what;
        Stream stream;
        QByteArray bytes;
        DecodeContext context;
        bool complete;
        DecodeStatus status;
        const char *label;   // when a frame
    };
    // The waiting request, not the bytes alone, decides what a reply is. The 24 bytes of a request
    // on the reply side fall short of the 31 awaited, so more are needed; the 31-byte data reply
    // held against an attach is read as an attach reply and comes out rejected.
    const Case cases[] = {
        {"a request still coming", Stream::Requests, readR0x8.left(10), DecodeContext(), false, DecodeStatus::NeedMore, ""},
        {"the same at the end of a burst", Stream::Requests, readR0x8.left(20), DecodeContext(), true, DecodeStatus::Frame,
         "read %R1:8: wrong length (24 expected)"},
        {"a request, bytes after it not its own", Stream::Requests, readR0x8 + "\x1B", DecodeContext(), false,
         DecodeStatus::Frame, "read %R1:8"},
        {"no start byte", Stream::Requests, hexBytes("58 1B"), snpxOnly, false, DecodeStatus::NoFrame, ""},
        // Any byte may start a byte-sum frame, until the bytes after it rule one out.
        {"too few bytes to rule out a byte-sum frame", Stream::Requests, hexBytes("58 1B"), DecodeContext(), false,
         DecodeStatus::NeedMore, ""},
        {"a reply on the request side", Stream::Requests, reply, DecodeContext(), false, DecodeStatus::NoFrame, ""},
        {"a request on the reply side", Stream::Replies, readR0x8, waitingFor(readR0x8), false, DecodeStatus::NeedMore, ""},
        {"the reply the request calls for", Stream::Replies, reply, waitingFor(readR0x8), false, DecodeStatus::Frame,
         "reply read %R1:8, 8 words"},
        {"a reply too long for another request", Stream::Replies, reply, waitingFor(buildAttachFrame().bytes), false,
         DecodeStatus::Frame, "reply attach: rejected"},
    };
    for (const Case &c : cases) {
        const DecodeResult r = decodeFrame(c.bytes.constData(), c.bytes.size(), c.stream, c.context, c.complete);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (r.status == DecodeStatus::Frame) {
            EXPECT_EQ(label(r.frame), c.label) << c.what;
        }
    }
}

// A text message stays expected after it came, for the one sent again; anything else ends it.
TEST(DecodeFrame, TheAnnouncedTextMessage)
{
    // Three words go out as two frames: write[0], the X-request, announces write[1], the text
    // message that carries the data.
    const FrameList write = buildWriteFrames(plcVar(MemR, 10, 3, 1, wordsLowFirst({1, 2, 3})));
    DecodeContext context = waitingFor(write[0].bytes);
    ASSERT_EQ(context.announcing.kind, FrameKind::Write);
    const QByteArray &text = write[1].bytes;
    // The second pass sends the same bytes under the context the first one left, so the label with
    // %R11:3 shows that the address and count are still known.
    for (int sent = 0; sent < 2; ++sent) {
        const DecodeResult r = decodeFrame(text.constData(), text.size(), Stream::Requests, context, false);
        EXPECT_EQ(label(r.frame), "write %R11:3 (data)");
        context = advanceContext(context, r.frame);
        EXPECT_EQ(context.request.kind, FrameKind::WriteData);
    }
    // The read must clear the announcement, or a stray text message after it would be labelled as
    // data of a write that is over.
    const DecodeResult read = decodeFrame(readR0x8.constData(), readR0x8.size(), Stream::Requests, context, false);
    context = advanceContext(context, read.frame);
    EXPECT_EQ(context.announcing.kind, FrameKind::None);
}

} // namespace
