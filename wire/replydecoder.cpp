// Replies, judged against the request they answer as the driver judges them: the length the
// request implies, ESC first, then the block check (or, for the attach, the accept byte last).
#include "framedecoderparts.h"

namespace FrameDecode {
namespace Parts {

namespace {

FrameKind replyKind(FrameKind requestKind)
{
    switch (requestKind) {
    case FrameKind::Attach: return FrameKind::AttachReply;
    case FrameKind::Read: return FrameKind::ReadReply;
    case FrameKind::Write:
    case FrameKind::WriteData: return FrameKind::WriteAck;
    default: return FrameKind::UnknownReply;
    }
}

DecodedFrame replyTo(const DecodedFrame &request, Stream stream)
{
    DecodedFrame f;
    f.kind = replyKind(request.kind);
    f.framing = request.framing;
    f.stream = stream;
    f.memType = request.memType;
    f.address = request.address;
    f.count = request.count;
    f.expectedLength = request.replyLength;
    return f;
}

// The data bytes there are of the `dataLength` a read reply carries from byte 9.
QByteArray readData(const QByteArray &bytes, int dataLength)
{
    const int there = qMax(0, bytes.size() - snpx::kReplyDataOffset);
    return bytes.mid(snpx::kReplyDataOffset, qMin(dataLength, there));
}

bool isAttachAccept(const QByteArray &bytes)
{
    return bytes.size() == snpx::kAttachReplySize
        && quint8(bytes.at(snpx::kAttachReplySize - 1)) == snpx::kAttachReplyLast;
}

// Start byte and check of a reply whose length has been judged; the attach reply has no block
// check, only its accept byte.
void judgeReply(DecodedFrame *f, int dataLength)
{
    const QByteArray &b = f->bytes;
    if (b.isEmpty() || b.at(0) != snpx::kEsc)
        f->problems |= BadStart;
    if (f->kind == FrameKind::ReadReply)
        f->data = readData(b, dataLength);
    if (f->has(WrongLength))
        return;
    if (f->kind != FrameKind::AttachReply) {
        judgeBlockCheck(f);
        return;
    }
    f->check = CheckState::Absent;
    if (!isAttachAccept(b))
        f->problems |= Rejected;
}

DecodeResult unmatchedReply(const Input &in)
{
    DecodedFrame f;
    f.kind = FrameKind::UnknownReply;
    f.problems |= NoRequest;
    const int length = trailerLength(in, snpx::kReplyOverhead, longestUnmatchedReply, true);
    DecodeResult result = trailerFrame(in, length, longestUnmatchedReply, f);
    DecodedFrame &found = result.frame;
    if (result.status != DecodeStatus::Frame)
        return result;
    if (found.check == CheckState::Bad && isAttachAccept(found.bytes)) {
        found.kind = FrameKind::AttachReply;
        found.check = CheckState::Absent;
        found.problems &= ~unsigned(BadCheck);
    } else {
        found.data = readData(found.bytes, found.bytes.size() - snpx::kReplyOverhead);
    }
    return result;
}

} // namespace

DecodeResult decodeReply(const Input &in)
{
    const DecodedFrame &request = in.context.request;
    if (request.kind == FrameKind::None)
        return unmatchedReply(in);
    DecodedFrame f = replyTo(request, in.stream);
    if (!takeFrame(in, request.replyLength, &f))
        return needMore();
    judgeReply(&f, request.replyDataLength);
    return frameResult(f);
}

DecodedFrame replyBurst(const Input &in)
{
    const DecodedFrame &request = in.context.request;
    DecodedFrame f = replyTo(request, in.stream);
    f.bytes = QByteArray(in.bytes, in.size);
    if (request.kind == FrameKind::None) {
        f.problems |= NoRequest;
        f.expectedLength = -1;
    } else if (f.bytes.size() != request.replyLength) {
        f.problems |= WrongLength;
    }
    judgeReply(&f, request.replyDataLength);
    return f;
}

} // namespace Parts
} // namespace FrameDecode
