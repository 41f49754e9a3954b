#include "xmessage.h"

#include "bcc.h"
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
    // Put together in place and copied into its array once, BCC included.
    char bytes[snpx::kXRequestSize] = {};
    bytes[0] = snpx::kEsc;
    bytes[1] = snpx::kTypeX;
    bytes[10] = char(request.code);
    bytes[11] = char(request.selector);
    putLe16(bytes + 12, request.offset);
    putLe16(bytes + 14, request.length);
    bytes[16] = char(request.inlineData[0]);
    bytes[17] = char(request.inlineData[1]);
    bytes[18] = snpx::kEtb;
    if (request.textBufferLength != 0) {
        bytes[19] = snpx::kTypeT;
        bytes[20] = char(request.textBufferLength & 0xFF);
    }
    constexpr int kBccAt = snpx::kXRequestSize - 1;
    bytes[kBccAt] = char(computeBcc(bytes, kBccAt));
    return QByteArray(bytes, snpx::kXRequestSize);
}

QByteArray buildTextBuffer(const QByteArray &data)
{
    return buildTextBuffer(data.constData(), data.size(), data.size());
}

QByteArray buildTextBuffer(const char *data, int copied, int length)
{
    constexpr int kDataAt = 2;
    QByteArray message(length + snpx::kTextBufferOverhead, '\0'); // the trailing zeros included
    char *bytes = message.data();
    bytes[0] = snpx::kEsc;
    bytes[1] = snpx::kTypeT;
    std::memcpy(bytes + kDataAt, data, size_t(copied));
    bytes[kDataAt + length] = snpx::kEtb;
    const int bccAt = message.size() - 1;
    bytes[bccAt] = char(computeBcc(bytes, bccAt));
    return message;
}
