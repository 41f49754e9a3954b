// Decoding one frame from the bytes of a line, as a pure function of those bytes and of what
// the frames before them said (the request a reply answers, the write a text message carries).
#ifndef SNPXSIM_FRAMEDECODER_H
#define SNPXSIM_FRAMEDECODER_H

#include "decodedframe.h"

namespace FrameDecode {

// The framings a request stream may carry. Either: an ESC 'X' or ESC 'T' start is SNP-X,
// any other start is tried as a byte-sum frame.
enum class RequestFraming { Snpx, Sum, Either };

struct DecodeContext {
    RequestFraming framing = RequestFraming::Either;
    DecodedFrame request;      // the request the next reply answers; kind None when none waits
    DecodedFrame announcing;   // the multi-word write whose text message may come; kind None when none
};

enum class DecodeStatus {
    Frame,      // a frame starts at the first byte; DecodeResult::frame holds it
    NeedMore,   // a frame may start there, but more bytes are needed to tell
    NoFrame,    // the first byte starts no frame
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::NoFrame;
    DecodedFrame frame;        // its bytes are the frame's, from the first byte given
};

// Decodes the frame that starts at bytes[0]. With `complete`, no more bytes will follow, so a
// frame cut short comes back as it is, marked WrongLength. Offsets and times are left at 0.
DecodeResult decodeFrame(const char *bytes, int size, Stream stream, const DecodeContext &context,
                         bool complete);

// Judges bytes that came as one burst as the reply to context.request, whatever their first
// byte: the line analyser calls it for a burst in which no frame starts.
DecodedFrame decodeReplyBurst(const char *bytes, int size, Stream stream, const DecodeContext &context);

// What the next frames may be after `frame`.
DecodeContext advanceContext(const DecodeContext &context, const DecodedFrame &frame);

} // namespace FrameDecode

#endif
