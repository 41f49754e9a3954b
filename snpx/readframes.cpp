#include "frames.h"
#include "replylayout.h"
#include "xmessage.h"

namespace {

FrameList readFrame(const PlcVar &request, int byteOrWordOffset)
{
    const int selector = segmentSelector(request.memType, SegmentDirection::Read);
    const int dataLength = readDataLength(request.memType, request.count);
    if (selector < 0 || dataLength < 0)
        return {};
    XRequest x;
    x.code = SnpxRequestCode::Read;
    x.selector = quint8(selector);
    x.offset = byteOrWordOffset;
    x.length = request.count;

    SendFrame frame;
    frame.bytes = buildXRequest(x);
    frame.sendLength = frame.bytes.size();
    frame.replyLength = snpx::kReplyOverhead + dataLength;
    frame.replyDataOffset = snpx::kReplyDataOffset;
    frame.replyDataLength = dataLength;
    frame.var = request;
    return {frame};
}

} // namespace

FrameList buildReadFrame(const PlcVar &request)
{
    if (isBitMemType(request.memType))
        return buildByteReadFrame(request);
    if (isWordMemType(request.memType))
        return buildWordReadFrame(request);
    return {};
}

FrameList buildByteReadFrame(const PlcVar &request)
{
    if (!isBitMemType(request.memType))
        return {};
    // The block starts at the byte that holds bit `address`.
    return readFrame(request, request.address / 8);
}

FrameList buildWordReadFrame(const PlcVar &request)
{
    if (!isWordMemType(request.memType))
        return {};
    return readFrame(request, request.address);
}
