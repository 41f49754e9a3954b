#include "linedecoder.h"

#include <algorithm>

namespace FrameDecode {

namespace {

// Garbage is held back until a frame or a silence ends it (a burst of it may be a reply whose
// start byte was hit); past this much it goes out anyway, so that noise cannot pile up.
constexpr int maxHeldGarbage = 1024;

} // namespace

LineDecoder::LineDecoder(RequestFraming framing)
{
    state.framing = framing;
}

LineDecoder::Input &LineDecoder::input(Stream stream)
{
    return inputs[static_cast<int>(stream)];
}

QVector<DecodedFrame> LineDecoder::feed(Stream stream, const QByteArray &bytes, qint64 time)
{
    Input &in = input(stream);
    if (!bytes.isEmpty()) {
        in.chunks.append(Chunk{in.bufferOffset + in.buffer.size(), time});
        in.buffer.append(bytes);
    }
    QVector<DecodedFrame> out;
    scan(stream, false, &out);
    return out;
}

QVector<DecodedFrame> LineDecoder::flush(Stream stream)
{
    QVector<DecodedFrame> out;
    Input &in = input(stream);
    const bool replyDue = stream != Stream::Requests && state.request.kind != FrameKind::None;
    const bool noFrameStarts = in.garbage > 0
        || (!in.buffer.isEmpty() && step(in.buffer.constData(), in.buffer.size(), stream, true).skip > 0);
    if (replyDue && noFrameStarts) {
        in.garbage = 0;
        emitFrame(stream, decodeReplyBurst(in.buffer.constData(), in.buffer.size(), stream, state), &out);
        return out;
    }
    scan(stream, true, &out);
    return out;
}

LineDecoder::Step LineDecoder::step(const char *bytes, int size, Stream stream, bool complete) const
{
    Step result;
    const DecodeResult candidate = decodeFrame(bytes, size, stream, state, complete);
    if (candidate.status == DecodeStatus::NoFrame) {
        result.skip = 1;
        return result;
    }
    const bool whole = candidate.status == DecodeStatus::Frame;
    if (whole && candidate.frame.isClean()) {
        result.frame = candidate.frame;
        return result;
    }
    // A frame that failed its checks, or is still coming, may be one cut short by the good
    // frame that starts inside it.
    const int end = whole ? candidate.frame.bytes.size() : size;
    bool innerPending = false;
    for (int k = 1; k < end; ++k) {
        const DecodeResult inner = decodeFrame(bytes + k, size - k, stream, state, false);
        if (inner.status == DecodeStatus::Frame && inner.frame.isClean()) {
            const DecodeResult cut = decodeFrame(bytes, k, stream, state, true);
            if (cut.status == DecodeStatus::Frame)
                result.frame = cut.frame;
            else
                result.skip = k;
            result.cut = true;
            return result;
        }
        innerPending = innerPending || inner.status == DecodeStatus::NeedMore;
    }
    if (!whole || (innerPending && !complete)) {
        result.needMore = true;
        return result;
    }
    result.frame = candidate.frame;
    return result;
}

void LineDecoder::scan(Stream stream, bool complete, QVector<DecodedFrame> *out)
{
    Input &in = input(stream);
    while (in.garbage < in.buffer.size()) {
        const Step s = step(in.buffer.constData() + in.garbage, in.buffer.size() - in.garbage, stream, complete);
        if (s.needMore)
            break;
        if (s.skip > 0) {
            in.garbage += s.skip;
            continue;
        }
        emitGarbage(stream, out);
        // A reply cut short by the next leaves the request to that one.
        emitFrame(stream, s.frame, out, !(s.cut && s.frame.isReply()));
    }
    if (complete || in.garbage > maxHeldGarbage)
        emitGarbage(stream, out);
}

void LineDecoder::emitGarbage(Stream stream, QVector<DecodedFrame> *out)
{
    Input &in = input(stream);
    if (in.garbage == 0)
        return;
    DecodedFrame garbage;
    garbage.kind = FrameKind::Garbage;
    garbage.bytes = in.buffer.left(in.garbage);
    in.garbage = 0;
    emitFrame(stream, garbage, out);
}

void LineDecoder::emitFrame(Stream stream, DecodedFrame frame, QVector<DecodedFrame> *out, bool advance)
{
    Input &in = input(stream);
    const int size = frame.bytes.size();
    frame.stream = stream;
    frame.firstOffset = in.bufferOffset;
    frame.lastOffset = in.bufferOffset + size - 1;
    frame.firstTime = timeAt(in, frame.firstOffset);
    frame.lastTime = timeAt(in, frame.lastOffset);
    if (advance)
        state = advanceContext(state, frame);

    in.buffer.remove(0, size);
    in.bufferOffset += size;
    while (in.chunks.size() > 1 && in.chunks.at(1).offset <= in.bufferOffset)
        in.chunks.removeFirst();
    out->append(frame);
}

qint64 LineDecoder::timeAt(const Input &in, qint64 offset) const
{
    // The last chunk that starts at or before the byte.
    const auto after = std::upper_bound(in.chunks.begin(), in.chunks.end(), offset,
                                        [](qint64 o, const Chunk &c) { return o < c.offset; });
    return after == in.chunks.begin() ? 0 : (after - 1)->time;
}

} // namespace FrameDecode
