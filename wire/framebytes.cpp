#include "framebytes.h"

#include "simwire.h"

bool isAttachFrame(const SendFrame &frame, bool sumFraming)
{
    const QByteArray &b = frame.bytes;
    return !sumFraming && b.size() == Frame::xRequestLength && b.at(0) == Frame::startByte
        && b.at(1) == Frame::requestType && b.at(Frame::requestCodeAt) == 0
        && frame.var.memType == 0 && frame.var.count == 0 && frame.var.text2.isEmpty();
}

QByteArray attachReply()
{
    QByteArray reply(Frame::attachReplyLength, '\0');
    reply[0] = Frame::startByte;
    reply[Frame::attachReplyLength - 1] = static_cast<char>(Frame::attachAccepted);
    return reply;
}

QByteArray goodReply(const SendFrame &frame, const QByteArray &data)
{
    if (isAttachFrame(frame, false))
        return attachReply();
    const int length = frame.replyLength > 1 ? frame.replyLength : Frame::ackLength;
    QByteArray reply(length, '\0');
    reply[0] = Frame::startByte;
    const int offset = frame.replyDataOffset;
    for (int i = 0; i < frame.replyDataLength && i < data.size() && offset + i < length - 1; ++i)
        reply[offset + i] = data.at(i);
    reply[length - 1] = static_cast<char>(SimWire::blockCheck(reply.constData(), length - 1));
    return reply;
}

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
