#include "frames.h"
#include "replylayout.h"
#include "xmessage.h"

#include <algorithm>

namespace {

SendFrame &writeFrame(FrameBatch &frames, const PlcVar &request)
{
    SendFrame &frame = frames.add();
    setFrameFields(frame, 0, snpx::kReplyOverhead, 0, 0, request);
    return frame;
}

SendFrame &xWriteFrame(FrameBatch &frames, const XRequest &x, const PlcVar &request)
{
    SendFrame &frame = writeFrame(frames, request);
    writeXRequest(x, frame.bytes);
    frame.sendLength = frame.bytes.size();
    return frame;
}

bool fillBitWrite(const PlcVar &request, FrameBatch &frames)
{
    frames.clear();
    const int selector = segmentSelector(request.memType, SegmentDirection::Write);
    if (!isBitMemType(request.memType) || !canFrameWrite(request))
        return false;
    XRequest x;
    x.code = SnpxRequestCode::Write;
    x.selector = quint8(selector);
    x.offset = request.address;
    x.length = 1; // one bit, whatever count says
    x.inlineData[0] = (!request.data.isEmpty() && quint8(request.data[0]) == 1) ? 0xFF : 0x00;
    xWriteFrame(frames, x, request);
    return true;
}

bool fillWordWrite(const PlcVar &request, FrameBatch &frames)
{
    frames.clear();
    const int selector = segmentSelector(request.memType, SegmentDirection::Write);
    if (!isWordMemType(request.memType) || !canFrameWrite(request))
        return false;

    XRequest x;
    x.code = SnpxRequestCode::Write;
    x.selector = quint8(selector);
    x.offset = request.address;
    x.length = request.count;

    if (request.count == 1) {
        // Words without data are sent as zeros.
        if (request.data.size() >= 2) {
            x.inlineData[0] = quint8(request.data[0]);
            x.inlineData[1] = quint8(request.data[1]);
        }
        xWriteFrame(frames, x, request);
        return true;
    }

    // Only whole words of data are copied; the rest of the buffer stays zero.
    const int n = 2 * request.count;
    const int copied = std::min(n, request.data.size() & ~1);

    x.textBufferLength = n + snpx::kTextBufferOverhead;
    xWriteFrame(frames, x, request);
    SendFrame &text = writeFrame(frames, request);
    writeTextBuffer(request.data.constData(), copied, n, text.bytes);
    text.sendLength = text.bytes.size();
    return true;
}

} // namespace

bool canFrameWrite(const PlcVar &request)
{
    // The bit number of a bit write, the first word index of a word write.
    if (!fitsOffsetField(request.address))
        return false;
    if (isBitMemType(request.memType))
        return true;
    return isWordMemType(request.memType) && request.count >= 1 && request.count <= snpx::kMaxWordsPerWrite;
}

bool fillWriteBatch(const PlcVar &request, FrameBatch &frames)
{
    if (isBitMemType(request.memType))
        return fillBitWrite(request, frames);
    if (isWordMemType(request.memType))
        return fillWordWrite(request, frames);
    frames.clear();
    return false;
}

FrameBatch buildWriteBatch(const PlcVar &request)
{
    return batchOf(fillWriteBatch, request);
}

FrameList buildWriteFrames(const PlcVar &request)
{
    return buildWriteBatch(request).toList();
}

FrameBatch buildBitWriteFrame(const PlcVar &request)
{
    return batchOf(fillBitWrite, request);
}

FrameBatch buildWordWriteFrames(const PlcVar &request)
{
    return batchOf(fillWordWrite, request);
}
