#include "decodedframe.h"

#include "areaaddress.h"

#include <QtCore/QStringList>

namespace FrameDecode {

namespace {

constexpr int wordBytes = 2;
constexpr int bitsPerByte = 8;

// "0x1234": upper-case digits, at least `digits` of them.
QString hexText(int value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString bytesText(int n)
{
    return n == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(n);
}

QString rangeText(const DecodedFrame &f) { return areaRangeText(f.memType, f.address, f.count); }

// " = 1" or " = 0x1234" for a write of one element whose value came with it.
QString singleValueText(const DecodedFrame &f)
{
    if (f.count != 1)
        return QString();
    if (isBitArea(f.memType) && f.data.size() >= 1)
        return QStringLiteral(" = %1").arg(f.data.at(0) == 1 ? 1 : 0);
    if (!isBitArea(f.memType) && f.data.size() >= wordBytes) {
        const int value = quint8(f.data.at(0)) | (quint8(f.data.at(1)) << 8);
        return QStringLiteral(" = ") + hexText(value, 4);
    }
    return QString();
}

QString requestText(const DecodedFrame &f)
{
    const QString sum = f.framing == Framing::Sum ? QStringLiteral("sum ") : QString();
    switch (f.kind) {
    case FrameKind::Attach:
        return QStringLiteral("attach");
    case FrameKind::Read:
        return sum + QStringLiteral("read ") + rangeText(f);
    case FrameKind::Write:
        return sum + QStringLiteral("write ") + rangeText(f) + singleValueText(f);
    case FrameKind::WriteData:
        if (f.memType < 0)
            return QStringLiteral("write data, ") + bytesText(f.data.size());
        return QStringLiteral("write %1 (data)").arg(rangeText(f));
    default:
        if (f.requestCode < 0)
            return QStringLiteral("request, ") + bytesText(f.bytes.size());   // too little came to tell
        return QStringLiteral("unknown request (code %1, selector %2)")
            .arg(hexText(f.requestCode, 2), hexText(f.selector, 2));
    }
}

QString readReplyText(const DecodedFrame &f)
{
    QString text = QStringLiteral("reply read ") + rangeText(f);
    if (f.has(WrongLength))
        return text;
    if (isBitArea(f.memType))
        return text + QStringLiteral(", %1 bits").arg(f.data.size() * bitsPerByte);
    return text + QStringLiteral(", %1 words").arg(f.data.size() / wordBytes);
}

QString bodyText(const DecodedFrame &f)
{
    switch (f.kind) {
    case FrameKind::None: return QString();
    case FrameKind::Garbage: return QStringLiteral("garbage, ") + bytesText(f.bytes.size());
    case FrameKind::AttachReply: return QStringLiteral("reply attach");
    case FrameKind::ReadReply: return readReplyText(f);
    case FrameKind::WriteAck: return QStringLiteral("ack");
    case FrameKind::UnknownReply: return QStringLiteral("reply, ") + bytesText(f.bytes.size());
    default: return requestText(f);
    }
}

} // namespace

bool DecodedFrame::isRequest() const
{
    return kind == FrameKind::Attach || kind == FrameKind::Read || kind == FrameKind::Write
        || kind == FrameKind::UnknownRequest || kind == FrameKind::WriteData;
}

bool DecodedFrame::isReply() const
{
    return kind == FrameKind::AttachReply || kind == FrameKind::ReadReply || kind == FrameKind::WriteAck
        || kind == FrameKind::UnknownReply;
}

QString problemText(const DecodedFrame &f)
{
    QStringList parts;
    if (f.has(BadStart))
        parts << QStringLiteral("bad start byte");
    if (f.has(BadCheck)) {
        const bool sum = f.framing == Framing::Sum && f.isRequest();
        parts << (sum ? QStringLiteral("bad sum") : QStringLiteral("bad block check"));
    }
    if (f.has(NoEndOfBlock))
        parts << QStringLiteral("no end of block");
    if (f.has(WrongLength))
        parts << QStringLiteral("wrong length (%1 expected)").arg(f.expectedLength);
    if (f.has(Malformed))
        parts << QStringLiteral("malformed");
    if (f.has(Unannounced))
        parts << QStringLiteral("unannounced");
    if (f.has(Rejected))
        parts << QStringLiteral("rejected");
    if (f.has(NoRequest))
        parts << QStringLiteral("no request");
    return parts.join(QStringLiteral(", "));
}

QString frameLabel(const DecodedFrame &frame)
{
    const QString problems = problemText(frame);
    const QString body = bodyText(frame);
    return problems.isEmpty() ? body : body + QStringLiteral(": ") + problems;
}

QString kindName(FrameKind kind)
{
    switch (kind) {
    case FrameKind::None: return QStringLiteral("none");
    case FrameKind::Garbage: return QStringLiteral("garbage");
    case FrameKind::Attach: return QStringLiteral("attach");
    case FrameKind::Read: return QStringLiteral("read");
    case FrameKind::Write: return QStringLiteral("write");
    case FrameKind::UnknownRequest: return QStringLiteral("unknown-request");
    case FrameKind::WriteData: return QStringLiteral("write-data");
    case FrameKind::AttachReply: return QStringLiteral("reply-attach");
    case FrameKind::ReadReply: return QStringLiteral("reply-read");
    case FrameKind::WriteAck: return QStringLiteral("ack");
    case FrameKind::UnknownReply: return QStringLiteral("reply-unknown");
    }
    return QString();
}

} // namespace FrameDecode
