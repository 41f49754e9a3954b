#include "framebytes.h"

#include "simwire.h"

bool isAttachFrame(const SendFrame &frame, bool sumFraming)
{
    const QByteArray &b = frame.bytes;
    return !sumFraming && b.size() == snpx::kXRequestSize && b.at(0) == snpx::kEsc
        && b.at(1) == snpx::kTypeX && b.at(snpx::XAt::kCode) == 0
        && frame.var.memType == 0 && frame.var.count == 0 && frame.var.text2.isEmpty();
}

QByteArray attachReply() { return SimWire::attachReply(); }

QByteArray goodReply(const SendFrame &frame, const QByteArray &data)
{
    if (isAttachFrame(frame, false))
        return attachReply();
    // The reply's data is what the frame expects, `data` first and zeros after it.
    const int dataLength = qMax(frame.replyLength - snpx::kReplyOverhead, 0);
    QByteArray carried = data.left(qMin(qMax(frame.replyDataLength, 0), dataLength));
    carried.append(dataLength - carried.size(), '\0');
    return SimWire::dataReply(carried);
}

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
