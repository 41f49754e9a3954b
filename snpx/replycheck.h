// Judging a reply against the frame it answers, and taking a good read
// reply's data into the register image. Pure functions of their arguments.
#ifndef SNPX_SNPX_REPLYCHECK_H
#define SNPX_SNPX_REPLYCHECK_H

#include "snpxdriver.h"

#include <QtCore/QByteArray>

class RegisterImage;

enum ReplyVerdict { ReplyBad = 0, ReplyReadGood = 1, ReplyWriteGood = 2 };

// Only the first `length` bytes of `reply` count. A length above the bytes
// held, or of 1 or less, a first byte other than ESC, or a last byte that is
// not the BCC of the others is bad; so is a frame whose direction is neither
// read nor write.
ReplyVerdict validateReply(const SendFrame &frame, const QByteArray &reply, int length);

enum class ReplyFailure { None, NoReply, BadLength, BadReply };

// The whole judgement of a reply to `frame`, in order: nothing came where a
// reply was expected, a length other than the expected one (-1 takes any),
// then validateReply. The verdict is meaningful when there is no failure.
struct ReplyJudgement {
    ReplyFailure failure = ReplyFailure::None;
    ReplyVerdict verdict = ReplyBad;
};
ReplyJudgement judgeReply(const SendFrame &frame, const QByteArray &reply, int length);

// The attach response: exactly 24 bytes, ESC first, 0x69 last.
bool isAttachReply(const QByteArray &reply);

// Copies the data bytes of a good read reply into the area of frame.var.memType
// at frame.var.address. Bytes missing from the reply leave their elements as they are.
void extractReplyData(const SendFrame &frame, const QByteArray &reply, RegisterImage &image);

#endif
