// Byte-sum framed requests: big-endian fields, the 8-bit sum of all before it last.
#include "framedecoderparts.h"

#include "areaaddress.h"

namespace FrameDecode {
namespace Parts {

namespace {

using namespace sumframe;
constexpr int bitsPerByte = 8;

quint32 be(const Input &in, int at, int width)
{
    quint32 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | byteAt(in, at + i);
    return value;
}

void decodeRead(DecodedFrame *f)
{
    f->kind = FrameKind::Read;
    if (isBitArea(f->memType)) {
        // Whole bytes of bit memory, from the byte that holds bit `address`.
        f->address = (f->wireOffset / bitsPerByte) * bitsPerByte + 1;
        f->count = f->wireLength * bitsPerByte;
        f->replyDataLength = f->wireLength;
    } else {
        f->address = f->wireOffset + 1;
        f->count = f->wireLength;
        f->replyDataLength = 2 * f->wireLength;
    }
    f->replyLength = snpx::kReplyOverhead + f->replyDataLength;
}

void decodeWrite(DecodedFrame *f)
{
    f->kind = FrameKind::Write;
    f->address = f->wireOffset + 1;
    f->count = f->wireLength;
    f->replyLength = snpx::kReplyOverhead;
    const int end = f->bytes.size() - (f->has(WrongLength) ? 0 : 1);
    f->data = f->bytes.mid(sumframe::kHeaderSize, end - sumframe::kHeaderSize);
    if (isBitArea(f->memType)) {
        for (char &bit : f->data)
            bit = bit == 1 ? 1 : 0;   // one byte per bit; only 1 sets it
    }
}

void decodeFields(const Input &in, DecodedFrame *f)
{
    f->framing = Framing::Sum;
    f->hostId0 = byteAt(in, kHostIdAt);
    f->deviceNo = byteAt(in, kDeviceAt);
    f->station = byteAt(in, kStationAt);
    f->memType = int(be(in, kMemTypeAt, 2));
    f->wireOffset = be(in, kAddressAt, 4);
    f->wireLength = int(be(in, kCountAt, 2));
    f->param1 = be(in, kParam1At, 4);
    f->param2 = be(in, kParam2At, 4);
    if (byteAt(in, kDirectionAt) == 0)
        decodeRead(f);
    else
        decodeWrite(f);
}

void judgeSum(DecodedFrame *f)
{
    const QByteArray &b = f->bytes;
    const bool good = SimWire::byteSum(b.constData(), b.size() - 1) == quint8(b.at(b.size() - 1));
    f->check = good ? CheckState::Good : CheckState::Bad;
    if (!good)
        f->problems |= BadCheck;
}

} // namespace

DecodeResult decodeSum(const Input &in)
{
    switch (SimWire::sumFrameStart(in.bytes, in.size)) {
    case SimWire::SumStart::Implausible:
        return DecodeResult();
    case SimWire::SumStart::Unknown:
        return in.complete ? DecodeResult() : needMore();   // too short to show its fields
    case SimWire::SumStart::Plausible:
        break;
    }
    DecodedFrame f;
    if (!takeFrame(in, SimWire::sumFrameLength(in.bytes), &f))
        return needMore();
    if (!f.has(WrongLength))
        judgeSum(&f);
    decodeFields(in, &f);
    return frameResult(f);
}

} // namespace Parts
} // namespace FrameDecode
