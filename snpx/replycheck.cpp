#include "replycheck.h"

#include "bcc.h"
#include "registerimage.h"
#include "replylayout.h"
#include "xmessage.h"

ReplyVerdict validateReply(const SendFrame &frame, const QByteArray &reply, int length)
{
    if (length <= 1 || length > reply.size() || reply[0] != snpx::kEsc)
        return ReplyBad;
    const quint8 bcc = computeBcc(reply.constData(), length - 1);
    if (bcc != quint8(reply[length - 1]))
        return ReplyBad;
    switch (frame.var.direction) {
    case DirectionRead: return ReplyReadGood;
    case DirectionWrite: return ReplyWriteGood;
    default: return ReplyBad;
    }
}

ReplyJudgement judgeReply(const SendFrame &frame, const QByteArray &reply, int length)
{
    // An empty expected reply gets through to validation, which refuses it.
    if (length == 0 && frame.replyLength != 0)
        return {ReplyFailure::NoReply, ReplyBad};
    if (frame.replyLength != length && frame.replyLength != -1)
        return {ReplyFailure::BadLength, ReplyBad};
    const ReplyVerdict verdict = validateReply(frame, reply, length);
    return {verdict == ReplyBad ? ReplyFailure::BadReply : ReplyFailure::None, verdict};
}

bool isAttachReply(const QByteArray &reply)
{
    return reply.size() == snpx::kAttachReplySize && reply[0] == snpx::kEsc
        && reply[snpx::kAttachReplySize - 1] == snpx::kAttachReplyLast;
}

void extractReplyData(const SendFrame &frame, const QByteArray &reply, RegisterImage &image)
{
    const int offset = frame.replyDataOffset;
    if (offset < 0 || offset >= reply.size())
        return;
    // The reply from its first data byte on, read in place.
    const char *data = reply.constData() + offset;
    const qint64 size = reply.size() - offset;
    const int memType = frame.var.memType;
    if (isBitMemType(memType))
        storeAreaBytes(image.bitArea(memType), frame.var.address / 8, data, size, frame.replyDataLength);
    else if (isWordMemType(memType))
        storeWords(image.wordArea(memType), frame.var.address, data, size, frame.replyDataLength / 2);
}
