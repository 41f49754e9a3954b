// X-requests and text-buffer messages, read with the simulator's selector tables.
#include "framedecoderparts.h"

namespace FrameDecode {
namespace Parts {

namespace {

namespace XAt = snpx::XAt;
constexpr int fieldsEnd = XAt::kCount + 2;   // a frame cut shorter shows too little to tell what it asks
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
    f->replyLength = snpx::kReplyOverhead + f->replyDataLength;
}

void decodeWordWrite(const QByteArray &b, DecodedFrame *f)
{
    f->count = f->wireLength;
    if (b.at(XAt::kNextType) == snpx::kTypeT) {
        const int announced = quint8(b.at(XAt::kNextLength));
        f->textLength = announced >= snpx::kTextBufferOverhead ? announced : 0;
        if (f->count < 1 || f->count > snpx::kMaxWordsPerWrite || announced != 2 * f->count + snpx::kTextBufferOverhead
            || b.at(XAt::kNextLength + 1) != 0)
            f->problems |= Malformed;
        return;
    }
    f->data = b.mid(XAt::kInlineData, 2);
    if (f->count != 1 || b.at(XAt::kNextType) != 0)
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
    f->replyLength = snpx::kReplyOverhead;
    f->address = f->wireOffset + 1;
    if (wordMemType >= 0) {
        f->memType = wordMemType;
        decodeWordWrite(b, f);
        return;
    }
    // One bit, on for any value but 0x00.
    f->memType = bitMemType;
    f->count = 1;
    f->data = QByteArray(1, b.at(XAt::kInlineData) != 0 ? 1 : 0);
    if (f->wireLength != 1)
        f->problems |= Malformed;
}

void decodeFields(const QByteArray &b, DecodedFrame *f)
{
    f->requestCode = quint8(b.at(XAt::kCode));
    f->selector = quint8(b.at(XAt::kSelector));
    f->wireOffset = le16(b, XAt::kOffset);
    f->wireLength = le16(b, XAt::kCount);
    switch (f->requestCode) {
    case quint8(SnpxRequestCode::Attach):
        f->kind = FrameKind::Attach;
        f->replyLength = snpx::kAttachReplySize;
        break;
    case quint8(SnpxRequestCode::Read):
        decodeRead(f);
        break;
    case quint8(SnpxRequestCode::Write):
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
    if (!takeFrame(in, snpx::kXRequestSize, &f))
        return needMore();
    f.kind = FrameKind::UnknownRequest;
    if (!f.has(WrongLength))
        judgeBlockCheck(&f);
    if (f.bytes.size() < fieldsEnd)
        return frameResult(f);
    const QByteArray whole = f.bytes.leftJustified(snpx::kXRequestSize, '\0');
    decodeFields(whole, &f);
    if (f.bytes.size() > XAt::kEtb && f.bytes.at(XAt::kEtb) != snpx::kEtb)
        f.problems |= NoEndOfBlock;
    return frameResult(f);
}

DecodeResult decodeText(const Input &in)
{
    const DecodedFrame &write = in.context.announcing;
    DecodedFrame f;
    f.kind = FrameKind::WriteData;
    f.replyLength = snpx::kReplyOverhead;
    if (write.kind == FrameKind::None) {
        // Its length is not known: look for where its trailer is.
        f.problems |= Unannounced;
        const int length = trailerLength(in, snpx::kTextBufferOverhead, longestText, false);
        DecodeResult result = trailerFrame(in, length, longestText, f);
        if (result.status == DecodeStatus::Frame)
            result.frame.data = result.frame.bytes.mid(snpx::kTextHeaderSize, result.frame.bytes.size() - snpx::kTextBufferOverhead);
        return result;
    }
    if (!takeFrame(in, write.textLength, &f))
        return needMore();
    if (!f.has(WrongLength))
        judgeBlockCheck(&f);
    f.memType = write.memType;
    f.address = write.address;
    f.count = write.count;
    f.data = f.bytes.mid(snpx::kTextHeaderSize, qMin(f.bytes.size(), write.textLength - trailerFromEnd) - snpx::kTextHeaderSize);
    const int endOfBlock = write.textLength - trailerFromEnd;
    if (f.bytes.size() > endOfBlock && f.bytes.at(endOfBlock) != snpx::kEtb)
        f.problems |= NoEndOfBlock;
    return frameResult(f);
}

} // namespace Parts
} // namespace FrameDecode
