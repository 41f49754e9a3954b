#include "simwire.h"

#include "areaaddress.h"

namespace SimWire {

namespace {

using namespace sumframe;
constexpr int lastMemType = 11;

int byteOf(const char *bytes, int i) { return static_cast<quint8>(bytes[i]); }
int be16Of(const char *bytes, int i) { return (byteOf(bytes, i) << 8) | byteOf(bytes, i + 1); }

} // namespace

SumStart sumFrameStart(const char *bytes, int size)
{
    if (size <= kDirectionAt)
        return SumStart::Unknown;
    const int direction = byteOf(bytes, kDirectionAt);
    if (direction > 1 || (direction == 0 && byteOf(bytes, kLengthAt) != kReadFrameSize))
        return SumStart::Implausible;
    if (size < kMemTypeAt + 2)
        return SumStart::Unknown;
    if (be16Of(bytes, kMemTypeAt) > lastMemType)
        return SumStart::Implausible;
    return size < kHeaderSize ? SumStart::Unknown : SumStart::Plausible;
}

int sumFrameLength(const char *header)
{
    if (byteOf(header, kDirectionAt) == 0)
        return kReadFrameSize;
    const int count = be16Of(header, kCountAt);
    const int needed = kReadFrameSize + (isBitArea(be16Of(header, kMemTypeAt)) ? count : 2 * count);
    int length = byteOf(header, kLengthAt);
    while (length < needed)
        length += kLengthWrap;
    return length;
}

quint8 blockCheck(const char *bytes, int count)
{
    quint8 r = 0;
    for (int i = 0; i < count; ++i) {
        r ^= static_cast<quint8>(bytes[i]);
        r = static_cast<quint8>((r << 1) | (r >> 7));
    }
    return r;
}

quint8 byteSum(const char *bytes, int count)
{
    quint8 sum = 0;
    for (int i = 0; i < count; ++i)
        sum = static_cast<quint8>(sum + static_cast<quint8>(bytes[i]));
    return sum;
}

namespace {

constexpr int bitAreas = 9;   // %I %Q %M %G %T %S %SA %SB %SC

// The bit area whose selector in `selectors` is `selector`; -1 for none.
int bitAreaOf(const quint8 (&selectors)[bitAreas], quint8 selector)
{
    for (int m = 0; m < bitAreas; ++m)
        if (selectors[m] == selector)
            return m;
    return -1;
}

} // namespace

int byteReadMemType(quint8 selector)
{
    static const quint8 selectors[bitAreas] = {16, 18, 22, 56, 20, 30, 24, 26, 28};
    return bitAreaOf(selectors, selector);
}

int bitWriteMemType(quint8 selector)
{
    static const quint8 selectors[bitAreas] = {70, 72, 76, 86, 74, 84, 78, 80, 82};
    return bitAreaOf(selectors, selector);
}

int wordMemType(quint8 selector)
{
    switch (selector) {
    case 10: return 9;   // %AI
    case 12: return 10;  // %AQ
    case 8: return 11;   // %R
    default: return -1;
    }
}

QByteArray dataReply(const QByteArray &data)
{
    // Bytes 1..8: reply type and a clean status; 5 trailer bytes: ETB and four zeros.
    QByteArray reply;
    using namespace snpx;
    reply.reserve(kReplyOverhead + data.size());
    reply.append(kEsc);
    reply.append(kTypeReply);
    reply.append(kReplyDataOffset - 2, '\0');
    reply.append(data);
    reply.append(kEtb);
    reply.append(4, '\0');
    reply.append(static_cast<char>(blockCheck(reply.constData(), reply.size())));
    return reply;
}

QByteArray attachReply()
{
    // ESC, reply type, a clean status and the PLC's idle state in the last byte.
    using namespace snpx;
    QByteArray reply(kAttachReplySize, '\0');
    reply[0] = kEsc;
    reply[1] = kTypeReply;
    reply[kAttachReplyEtbAt] = kEtb;
    reply[kAttachReplySize - 1] = kAttachReplyLast;
    return reply;
}

} // namespace SimWire
