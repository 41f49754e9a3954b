// The pieces of decodeFrame, one file per frame family; not for use outside the decoder.
#ifndef SNPXSIM_FRAMEDECODERPARTS_H
#define SNPXSIM_FRAMEDECODERPARTS_H

#include "framedecoder.h"
#include "simwire.h"

namespace FrameDecode {
namespace Parts {

// Every reply, text message and attach reply ends in ETB, four bytes and the check byte.
constexpr int trailerFromEnd = snpx::kReplyTrailerEtbFromEnd;
// ESC 'T', ETB, four zeros, block check, and the most words one write carries: 254.
constexpr int longestText = snpx::kTextBufferOverhead + 2 * snpx::kMaxWordsPerWrite;
// The longest reply searched for when no request says how long it is: a read of the most
// words one request carries.
constexpr int longestUnmatchedReply = snpx::kReplyOverhead + 2 * snpx::kMaxWordsPerWrite;

struct Input {
    const char *bytes;
    int size;
    Stream stream;
    const DecodeContext &context;
    bool complete;
};

inline quint8 byteAt(const Input &in, int i) { return static_cast<quint8>(in.bytes[i]); }

inline DecodeResult frameResult(const DecodedFrame &frame)
{
    DecodeResult result;
    result.status = DecodeStatus::Frame;
    result.frame = frame;
    return result;
}

inline DecodeResult needMore()
{
    DecodeResult result;
    result.status = DecodeStatus::NeedMore;
    return result;
}

// Takes `length` bytes as the frame's (or, when the input is complete, what there is, marked
// WrongLength and left unchecked). False when more bytes must come first.
bool takeFrame(const Input &in, int length, DecodedFrame *frame);
// Sets the check of a frame that came whole from its last byte and the block check of the rest.
void judgeBlockCheck(DecodedFrame *frame);
// The shortest length from minLength to maxLength at which the bytes end in ETB, four bytes and
// the block check of all before it (or, at the attach reply's length, its accept byte when
// `attachToo`); -1 when there is none among the bytes there are.
int trailerLength(const Input &in, int minLength, int maxLength, bool attachToo);
// A frame of a length found by trailerLength, or what the status must be when none was found.
DecodeResult trailerFrame(const Input &in, int length, int maxLength, DecodedFrame frame);

DecodeResult decodeXRequest(const Input &in);   // starts ESC 'X'
DecodeResult decodeText(const Input &in);       // starts ESC 'T'
DecodeResult decodeSum(const Input &in);        // any start; NoFrame when implausible
DecodeResult decodeReply(const Input &in);      // starts ESC
DecodedFrame replyBurst(const Input &in);       // the whole input as one reply

} // namespace Parts
} // namespace FrameDecode

#endif
