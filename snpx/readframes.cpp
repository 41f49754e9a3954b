#include "frames.h"
#include "replylayout.h"
#include "xmessage.h"

namespace {

// `elementsPerUnit` elements of the request's address make one unit of the
// offset field: 8 bits per byte of bit memory, 1 for words.
FrameBatch readFrame(const PlcVar &request, int elementsPerUnit)
{
    const int selector = segmentSelector(request.memType, SegmentDirection::Read);
    const int dataLength = readDataLength(request.memType, request.count);
    // Checked before dividing: -1 / 8 would round to byte 0.
    if (selector < 0 || dataLength < 0 || request.address < 0)
        return {};
    const int offset = request.address / elementsPerUnit;
    if (!fitsOffsetField(offset))
        return {};
    XRequest x;
    x.code = SnpxRequestCode::Read;
    x.selector = quint8(selector);
    x.offset = offset;
    x.length = request.count;

    SendFrame frame;
    frame.bytes = buildXRequest(x);
    frame.sendLength = frame.bytes.size();
    frame.replyLength = snpx::kReplyOverhead + dataLength;
    frame.replyDataOffset = snpx::kReplyDataOffset;
    frame.replyDataLength = dataLength;
    frame.var = request;
    return FrameBatch(std::move(frame));
}

} // namespace

FrameBatch buildReadBatch(const PlcVar &request)
{
    if (isBitMemType(request.memType))
        return buildByteReadFrame(request);
    if (isWordMemType(request.memType))
        return buildWordReadFrame(request);
    return {};
}

FrameList buildReadFrame(const PlcVar &request)
{
    return buildReadBatch(request).toList();
}

FrameBatch buildByteReadFrame(const PlcVar &request)
{
    if (!isBitMemType(request.memType))
        return {};
    // The block starts at the byte that holds bit `address`.
    return readFrame(request, 8);
}

FrameBatch buildWordReadFrame(const PlcVar &request)
{
    if (!isWordMemType(request.memType))
        return {};
    return readFrame(request, 1);
}
