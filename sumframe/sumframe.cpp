#include "sumframe.h"

#include "replylayout.h"

#include <cstring>

namespace {

// Writes the low `width` bytes of `value` at `at`, most significant first,
// and returns the position after them.
char *putBe(char *at, quint32 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        *at++ = char((value >> (8 * i)) & 0xFF);
    return at;
}

void sumFrame(FrameBatch &frames, const PlcVar &request, const QByteArray &payload, int dataOffset, int dataLength)
{
    SendFrame &frame = frames.add();
    writeSumFrame(request, payload, frame.bytes);
    setFrameFields(frame, frame.bytes.size(), snpx::kReplyOverhead + dataLength, dataOffset, dataLength, request);
}

} // namespace

quint8 byteSum(const char *bytes, int n)
{
    quint8 sum = 0;
    for (int i = 0; i < n; ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return sum;
}

QByteArray encodeSumFrame(const PlcVar &request, const QByteArray &payload)
{
    QByteArray bytes;
    writeSumFrame(request, payload, bytes);
    return bytes;
}

void writeSumFrame(const PlcVar &request, const QByteArray &payload, QByteArray &into)
{
    const int size = sumframe::kHeaderSize + payload.size() + 1;
    char header[sumframe::kHeaderSize];
    char *at = header;
    *at++ = char(size & 0xFF);
    at = putBe(at, quint32(request.hostId0), 1);
    at = putBe(at, quint32(request.direction), 1);
    at = putBe(at, quint32(request.deviceNo), 1);
    at = putBe(at, quint32(request.station), 1);
    at = putBe(at, quint32(request.memType), 2);
    at = putBe(at, quint32(request.address), 4);
    at = putBe(at, quint32(request.count), 2);
    at = putBe(at, quint32(request.param1), 4);
    at = putBe(at, quint32(request.param2), 4);
    Q_ASSERT(at == header + sizeof header);

    char *out = refillBytes(into, size);
    std::memcpy(out, header, sizeof header);
    std::memcpy(out + sizeof header, payload.constData(), size_t(payload.size()));
    out[size - 1] = char(byteSum(out, size - 1));
}

bool fillSumReadBatch(const PlcVar &request, FrameBatch &frames)
{
    frames.clear();
    if (request.count < 0 || request.count > snpx::kMaxReadCount || !fitsSumAddressField(request))
        return false;
    static const QByteArray noPayload;
    if (!isKnownMemType(request.memType))
        sumFrame(frames, request, noPayload, 0, 0);
    else
        sumFrame(frames, request, noPayload, snpx::kReplyDataOffset, readDataLength(request.memType, request.count));
    return true;
}

FrameBatch buildSumReadBatch(const PlcVar &request)
{
    return batchOf(fillSumReadBatch, request);
}

FrameList buildSumReadFrame(const PlcVar &request)
{
    return buildSumReadBatch(request).toList();
}

bool fillSumWriteBatch(const PlcVar &request, FrameBatch &frames)
{
    frames.clear();
    if (!canFrameSumWrite(request))
        return false;
    sumFrame(frames, request, request.data, 0, 0);
    return true;
}

FrameBatch buildSumWriteBatch(const PlcVar &request)
{
    return batchOf(fillSumWriteBatch, request);
}

FrameList buildSumWriteFrame(const PlcVar &request)
{
    return buildSumWriteBatch(request).toList();
}
