#include "frames.h"
#include "replylayout.h"
#include "xmessage.h"

namespace {

// `elementsPerUnit` elements of the request's address make one unit of the
// offset field: 8 bits per byte of bit memory, 1 for words.
bool readFrame(const PlcVar &request, int elementsPerUnit, FrameBatch &frames)
{
    const int selector = segmentSelector(request.memType, SegmentDirection::Read);
    const int dataLength = readDataLength(request.memType, request.count);
    // Checked before dividing: -1 / 8 would round to byte 0.
    if (selector < 0 || dataLength < 0 || request.address < 0)
        return false;
    const int offset = request.address / elementsPerUnit;
    if (!fitsOffsetField(offset))
        return false;
    XRequest x;
    x.code = SnpxRequestCode::Read;
    x.selector = quint8(selector);
    x.offset = offset;
    x.length = request.count;

    SendFrame &frame = frames.add();
    writeXRequest(x, frame.bytes);
    setFrameFields(frame, frame.bytes.size(), snpx::kReplyOverhead + dataLength, snpx::kReplyDataOffset, dataLength,
                   request);
    return true;
}

bool fillByteRead(const PlcVar &request, FrameBatch &frames)
{
    frames.clear();
    // The block starts at the byte that holds bit `address`.
    return isBitMemType(request.memType) && readFrame(request, 8, frames);
}

bool fillWordRead(const PlcVar &request, FrameBatch &frames)
{
    frames.clear();
    return isWordMemType(request.memType) && readFrame(request, 1, frames);
}

} // namespace

bool fillReadBatch(const PlcVar &request, FrameBatch &frames)
{
    if (isBitMemType(request.memType))
        return fillByteRead(request, frames);
    if (isWordMemType(request.memType))
        return fillWordRead(request, frames);
    frames.clear();
    return false;
}

FrameBatch buildReadBatch(const PlcVar &request)
{
    return batchOf(fillReadBatch, request);
}

FrameList buildReadFrame(const PlcVar &request)
{
    return buildReadBatch(request).toList();
}

FrameBatch buildByteReadFrame(const PlcVar &request)
{
    return batchOf(fillByteRead, request);
}

FrameBatch buildWordReadFrame(const PlcVar &request)
{
    return batchOf(fillWordRead, request);
}
