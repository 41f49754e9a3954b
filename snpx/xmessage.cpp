#include "xmessage.h"

#include "bcc.h"
#include "framebatch.h"
#include "snpxdriver.h"

#include <cstring>

namespace {

// Indexed by memory type code 0..11.
constexpr quint8 kReadSelector[MemTypeCount] = {16, 18, 22, 56, 20, 30, 24, 26, 28, 10, 12, 8};
constexpr quint8 kWriteSelector[MemTypeCount] = {70, 72, 76, 86, 74, 84, 78, 80, 82, 10, 12, 8};

void putLe16(char *bytes, int value)
{
    bytes[0] = char(value & 0xFF);
    bytes[1] = char((value >> 8) & 0xFF);
}

} // namespace

int segmentSelector(int memType, SegmentDirection direction)
{
    if (memType < 0 || memType >= MemTypeCount)
        return -1;
    return direction == SegmentDirection::Read ? kReadSelector[memType] : kWriteSelector[memType];
}

QByteArray buildXRequest(const XRequest &request)
{
    QByteArray bytes;
    writeXRequest(request, bytes);
    return bytes;
}

void writeXRequest(const XRequest &request, QByteArray &into)
{
    using namespace snpx;
    char *bytes = refillBytes(into, kXRequestSize);
    std::memset(bytes, 0, size_t(kXRequestSize));
    bytes[0] = kEsc;
    bytes[XAt::kType] = kTypeX;
    bytes[XAt::kCode] = char(request.code);
    bytes[XAt::kSelector] = char(request.selector);
    putLe16(bytes + XAt::kOffset, request.offset);
    putLe16(bytes + XAt::kCount, request.length);
    bytes[XAt::kInlineData] = char(request.inlineData[0]);
    bytes[XAt::kInlineData + 1] = char(request.inlineData[1]);
    bytes[XAt::kEtb] = kEtb;
    if (request.textBufferLength != 0) {
        bytes[XAt::kNextType] = kTypeT;
        bytes[XAt::kNextLength] = char(request.textBufferLength & 0xFF);
    }
    bytes[XAt::kCheck] = char(computeBcc(bytes, XAt::kCheck));
}

QByteArray buildTextBuffer(const QByteArray &data)
{
    return buildTextBuffer(data.constData(), data.size(), data.size());
}

QByteArray buildTextBuffer(const char *data, int copied, int length)
{
    QByteArray message;
    writeTextBuffer(data, copied, length, message);
    return message;
}

void writeTextBuffer(const char *data, int copied, int length, QByteArray &into)
{
    using namespace snpx;
    const int size = length + kTextBufferOverhead;
    char *bytes = refillBytes(into, size);
    std::memset(bytes, 0, size_t(size)); // the trailing zeros included
    bytes[0] = kEsc;
    bytes[1] = kTypeT;
    std::memcpy(bytes + kTextHeaderSize, data, size_t(copied));
    bytes[kTextHeaderSize + length] = kEtb;
    const int bccAt = size - 1;
    bytes[bccAt] = char(computeBcc(bytes, bccAt));
}
