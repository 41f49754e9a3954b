// How long the host waits for a reply: by hand (--timeout), or from the line's
// speed, so that a slow line does not fail every exchange.
#ifndef SNPXHOST_REPLYTIMEOUT_H
#define SNPXHOST_REPLYTIMEOUT_H

#include "sessionoptions.h"

// The PLC's own time to answer, on top of the bytes' time on the wire.
constexpr int replyMarginMs = 500;

// options.replyTimeoutMs when set (above 0); otherwise the wire time of the
// request and of the reply it expects (the longest reply when replyLength is -1:
// a transmit on a serial port returns once the bytes are queued, not sent)
// plus replyMarginMs.
int replyTimeoutMs(const SessionOptions &options, int sendBytes, int replyLength);

// The shortest reply wait of a session: that of a one-word read.
int shortestReplyTimeoutMs(const SessionOptions &options);

// The longest reply wait of a session: that of the longest reply its block size allows.
int longestReplyTimeoutMs(const SessionOptions &options);

#endif
