// X-requests and text-buffer messages, read with the simulator's selector tables.
#include "framedecoderparts.h"

namespace FrameDecode {
namespace Parts {

namespace {

namespace XAt = SimWire::XAt;
constexpr int fieldsEnd = XAt::count + 2;   // a frame cut shorter shows too little to tell what it asks
constexpr int bitsPerByte = 8;

int le16(const QByteArray &b, int i) { return quint8(b.at(i)) | (quint8(b.at(i + 1)) << 8); }

void decodeRead(DecodedFrame *f)
{
    const int bitMemType = SimWire::byteReadMemType(quint8(f->selector));
    const int wordMemType = SimWire::wordMemType(quint8(f->selector));
    if (bitMemType >= 0) {
        // Bit memory is read by whole bytes of eight bits.
        f->memType = bitMemType;
        f->address = f->wireOffset * bitsPerByte + 1;
        f->count = f->wireLength * bitsPerByte;
        f->replyDataLength = f->wireLength;
    } else if (wordMemType >= 0) {
        f->memType = wordMemType;
        f->address = f->wireOffset + 1;
        f->count = f->wireLength;
        f->replyDataLength = 2 * f->wireLength;
    } else {
        f->kind = FrameKind::UnknownRequest;
        return;
    }
    f->kind = FrameKind::Read;
    f->replyLength = SimWire::ackLength + f->replyDataLength;
}

void decodeWordWrite(const QByteArray &b, DecodedFrame *f)
{
    f->count = f->wireLength;
    if (b.at(XAt::nextType) == SimWire::textType) {
        const int announced = quint8(b.at(XAt::nextLength));
        f->textLength = announced >= textOverhead ? announced : 0;
        if (f->count < 1 || f->count > SimWire::maxTextWords || announced != 2 * f->count + textOverhead
            || b.at(XAt::nextLength + 1) != 0)
            f->problems |= Malformed;
        return;
    }
    f->data = b.mid(XAt::inlineData, 2);
    if (f->count != 1 || b.at(XAt::nextType) != 0)
        f->problems |= Malformed;
}

void decodeWrite(const QByteArray &b, DecodedFrame *f)
{
    const int bitMemType = SimWire::bitWriteMemType(quint8(f->selector));
    const int wordMemType = SimWire::wordMemType(quint8(f->selector));
    if (bitMemType < 0 && wordMemType < 0) {
        f->kind = FrameKind::UnknownRequest;
        return;
    }
    f->kind = FrameKind::Write;
    f->replyLength = SimWire::ackLength;
    f->address = f->wireOffset + 1;
    if (wordMemType >= 0) {
        f->memType = wordMemType;
        decodeWordWrite(b, f);
        return;
    }
    // One bit, on for any value but 0x00.
    f->memType = bitMemType;
    f->count = 1;
    f->data = QByteArray(1, b.at(XAt::inlineData) != 0 ? 1 : 0);
    if (f->wireLength != 1)
        f->problems |= Malformed;
}

void decodeFields(const QByteArray &b, DecodedFrame *f)
{
    f->requestCode = quint8(b.at(XAt::code));
    f->selector = quint8(b.at(XAt::selector));
    f->wireOffset = le16(b, XAt::offset);
    f->wireLength = le16(b, XAt::count);
    switch (f->requestCode) {
    case SimWire::CodeAttach:
        f->kind = FrameKind::Attach;
        f->replyLength = SimWire::attachReplyLength;
        break;
    case SimWire::CodeRead:
        decodeRead(f);
        break;
    case SimWire::CodeWrite:
        decodeWrite(b, f);
        break;
    default:
        f->kind = FrameKind::UnknownRequest;   // a PLC gives no reply
        break;
    }
}

} // namespace

DecodeResult decodeXRequest(const Input &in)
{
    DecodedFrame f;
    if (!takeFrame(in, SimWire::xRequestLength, &f))
        return needMore();
    f.kind = FrameKind::UnknownRequest;
    if (!f.has(WrongLength))
        judgeBlockCheck(&f);
    if (f.bytes.size() < fieldsEnd)
        return frameResult(f);
    const QByteArray whole = f.bytes.leftJustified(SimWire::xRequestLength, '\0');
    decodeFields(whole, &f);
    if (f.bytes.size() > XAt::etb && f.bytes.at(XAt::etb) != SimWire::etb)
        f.problems |= NoEndOfBlock;
    return frameResult(f);
}

DecodeResult decodeText(const Input &in)
{
    const DecodedFrame &write = in.context.announcing;
    DecodedFrame f;
    f.kind = FrameKind::WriteData;
    f.replyLength = SimWire::ackLength;
    if (write.kind == FrameKind::None) {
        // Its length is not known: look for where its trailer is.
        f.problems |= Unannounced;
        const int length = trailerLength(in, textOverhead, longestText, false);
        DecodeResult result = trailerFrame(in, length, longestText, f);
        if (result.status == DecodeStatus::Frame)
            result.frame.data = result.frame.bytes.mid(SimWire::textHeaderLength, result.frame.bytes.size() - textOverhead);
        return result;
    }
    if (!takeFrame(in, write.textLength, &f))
        return needMore();
    if (!f.has(WrongLength))
        judgeBlockCheck(&f);
    f.memType = write.memType;
    f.address = write.address;
    f.count = write.count;
    f.data = f.bytes.mid(SimWire::textHeaderLength, qMin(f.bytes.size(), write.textLength - trailerFromEnd) - SimWire::textHeaderLength);
    const int endOfBlock = write.textLength - trailerFromEnd;
    if (f.bytes.size() > endOfBlock && f.bytes.at(endOfBlock) != SimWire::etb)
        f.problems |= NoEndOfBlock;
    return frameResult(f);
}

} // namespace Parts
} // namespace FrameDecode
