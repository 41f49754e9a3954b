#include "framedecoder.h"

#include "framedecoderparts.h"

#include <algorithm>

namespace FrameDecode {

namespace Parts {

bool takeFrame(const Input &in, int length, DecodedFrame *frame)
{
    if (in.size < length && !in.complete)
        return false;
    frame->stream = in.stream;
    frame->expectedLength = length;
    frame->bytes = QByteArray(in.bytes, std::min(in.size, length));
    if (frame->bytes.size() != length)
        frame->problems |= WrongLength;   // cut short: the check byte never came
    return true;
}

void judgeBlockCheck(DecodedFrame *frame)
{
    const QByteArray &b = frame->bytes;
    if (b.size() < 2) {
        frame->check = CheckState::Bad;
        frame->problems |= BadCheck;
        return;
    }
    const bool good = SimWire::blockCheck(b.constData(), b.size() - 1) == quint8(b.at(b.size() - 1));
    frame->check = good ? CheckState::Good : CheckState::Bad;
    if (!good)
        frame->problems |= BadCheck;
}

int trailerLength(const Input &in, int minLength, int maxLength, bool attachToo)
{
    // One pass: r is the block check of the first i bytes.
    quint8 r = 0;
    const int end = std::min(in.size, maxLength);
    for (int i = 0; i < end; ++i) {
        const int length = i + 1;
        if (length >= minLength && length >= trailerFromEnd
            && in.bytes[length - trailerFromEnd] == snpx::kEtb) {
            if (byteAt(in, i) == r)
                return length;
            if (attachToo && length == snpx::kAttachReplySize && byteAt(in, i) == snpx::kAttachReplyLast)
                return length;
        }
        r ^= byteAt(in, i);
        r = static_cast<quint8>((r << 1) | (r >> 7));
    }
    return -1;
}

DecodeResult trailerFrame(const Input &in, int length, int maxLength, DecodedFrame frame)
{
    if (length < 0) {
        if (in.size >= maxLength)
            return DecodeResult();   // no trailer where there must be one: not a frame
        if (!in.complete)
            return needMore();
        length = in.size;            // the burst ended without one: judge what came
    }
    frame.stream = in.stream;
    frame.bytes = QByteArray(in.bytes, length);
    judgeBlockCheck(&frame);
    return frameResult(frame);
}

} // namespace Parts

using namespace Parts;

namespace {

bool snpxRequestStart(const Input &in)
{
    if (in.context.framing == RequestFraming::Sum || in.stream == Stream::Replies)
        return false;
    return in.bytes[1] == snpx::kTypeX || in.bytes[1] == snpx::kTypeT;
}

bool sumAllowed(const Input &in)
{
    return in.stream != Stream::Replies && in.context.framing != RequestFraming::Snpx;
}

DecodeResult decodeEscStart(const Input &in)
{
    if (in.size < 2)   // a lone ESC at the end of a burst is no frame
        return in.complete ? DecodeResult() : needMore();
    if (snpxRequestStart(in))
        return in.bytes[1] == 'X' ? decodeXRequest(in) : decodeText(in);
    if (in.stream == Stream::Replies)
        return decodeReply(in);
    if (!sumAllowed(in))
        return in.stream == Stream::Both ? decodeReply(in) : DecodeResult();
    if (in.stream == Stream::Requests)
        return decodeSum(in);
    // One receiver for both sides, and a byte-sum write of five data bytes starts with 27, ESC
    // too: a waiting request says a reply is due.
    if (in.context.request.kind != FrameKind::None)
        return decodeReply(in);
    const DecodeResult sum = decodeSum(in);
    return sum.status == DecodeStatus::NoFrame ? decodeReply(in) : sum;
}

} // namespace

DecodeResult decodeFrame(const char *bytes, int size, Stream stream, const DecodeContext &context, bool complete)
{
    const Input in{bytes, size, stream, context, complete};
    if (size <= 0)
        return DecodeResult();
    if (bytes[0] == snpx::kEsc)
        return decodeEscStart(in);
    return sumAllowed(in) ? decodeSum(in) : DecodeResult();
}

DecodedFrame decodeReplyBurst(const char *bytes, int size, Stream stream, const DecodeContext &context)
{
    return replyBurst(Input{bytes, size, stream, context, true});
}

DecodeContext advanceContext(const DecodeContext &context, const DecodedFrame &frame)
{
    DecodeContext next = context;
    if (frame.isReply()) {
        next.request = DecodedFrame();
        return next;
    }
    if (!frame.isRequest())
        return next;
    next.request = frame.replyLength >= 0 ? frame : DecodedFrame();
    // A text message stays expected after it came: the host sends it again when its
    // acknowledgement is lost.
    if (frame.kind == FrameKind::Write && frame.textLength > 0)
        next.announcing = frame;
    else if (frame.kind != FrameKind::WriteData)
        next.announcing = DecodedFrame();
    return next;
}

} // namespace FrameDecode
