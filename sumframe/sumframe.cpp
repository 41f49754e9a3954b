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

SendFrame sumFrame(const PlcVar &request, const QByteArray &payload, int dataOffset, int dataLength)
{
    SendFrame frame;
    frame.bytes = encodeSumFrame(request, payload);
    frame.sendLength = frame.bytes.size();
    frame.replyLength = snpx::kReplyOverhead + dataLength;
    frame.replyDataOffset = dataOffset;
    frame.replyDataLength = dataLength;
    frame.var = request;
    return frame;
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

    QByteArray bytes(size, Qt::Uninitialized);
    char *out = bytes.data();
    std::memcpy(out, header, sizeof header);
    std::memcpy(out + sizeof header, payload.constData(), size_t(payload.size()));
    out[size - 1] = char(byteSum(out, size - 1));
    return bytes;
}

FrameBatch buildSumReadBatch(const PlcVar &request)
{
    if (request.count < 0 || request.count > snpx::kMaxReadCount || !fitsSumAddressField(request))
        return {};
    if (!isKnownMemType(request.memType))
        return FrameBatch(sumFrame(request, QByteArray(), 0, 0));
    return FrameBatch(sumFrame(request, QByteArray(), snpx::kReplyDataOffset,
                               readDataLength(request.memType, request.count)));
}

FrameList buildSumReadFrame(const PlcVar &request)
{
    return buildSumReadBatch(request).toList();
}

FrameBatch buildSumWriteBatch(const PlcVar &request)
{
    if (!canFrameSumWrite(request))
        return {};
    return FrameBatch(sumFrame(request, request.data, 0, 0));
}

FrameList buildSumWriteFrame(const PlcVar &request)
{
    return buildSumWriteBatch(request).toList();
}
