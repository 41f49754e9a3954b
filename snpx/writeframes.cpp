#include "frames.h"
#include "replylayout.h"
#include "xmessage.h"

#include <algorithm>

namespace {

SendFrame writeFrame(const QByteArray &bytes, const PlcVar &request)
{
    SendFrame frame;
    frame.bytes = bytes;
    frame.sendLength = bytes.size();
    frame.replyLength = snpx::kReplyOverhead;
    frame.var = request;
    return frame;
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

FrameBatch buildWriteBatch(const PlcVar &request)
{
    if (isBitMemType(request.memType))
        return buildBitWriteFrame(request);
    if (isWordMemType(request.memType))
        return buildWordWriteFrames(request);
    return {};
}

FrameList buildWriteFrames(const PlcVar &request)
{
    return buildWriteBatch(request).toList();
}

FrameBatch buildBitWriteFrame(const PlcVar &request)
{
    const int selector = segmentSelector(request.memType, SegmentDirection::Write);
    if (!isBitMemType(request.memType) || !canFrameWrite(request))
        return {};
    XRequest x;
    x.code = SnpxRequestCode::Write;
    x.selector = quint8(selector);
    x.offset = request.address;
    x.length = 1; // one bit, whatever count says
    x.inlineData[0] = (!request.data.isEmpty() && quint8(request.data[0]) == 1) ? 0xFF : 0x00;
    return FrameBatch(writeFrame(buildXRequest(x), request));
}

FrameBatch buildWordWriteFrames(const PlcVar &request)
{
    const int selector = segmentSelector(request.memType, SegmentDirection::Write);
    if (!isWordMemType(request.memType) || !canFrameWrite(request))
        return {};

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
        return FrameBatch(writeFrame(buildXRequest(x), request));
    }

    // Only whole words of data are copied; the rest of the buffer stays zero.
    const int n = 2 * request.count;
    const int copied = std::min(n, request.data.size() & ~1);

    x.textBufferLength = n + snpx::kTextBufferOverhead;
    FrameBatch frames(writeFrame(buildXRequest(x), request));
    frames.append(writeFrame(buildTextBuffer(request.data.constData(), copied, n), request));
    return frames;
}
