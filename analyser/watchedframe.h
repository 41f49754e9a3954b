// One frame as a line watcher shows it: the decode, who sent it, and its place in time
// against the frames around it.
#ifndef SNPXHOST_WATCHEDFRAME_H
#define SNPXHOST_WATCHEDFRAME_H

#include "decodedframe.h"

// Who put the bytes on the line. Unknown: bytes on a shared receiver that start no frame.
enum class Sender { Panel, Plc, Unknown };

struct WatchedFrame {
    FrameDecode::DecodedFrame frame;
    Sender sender = Sender::Unknown;
    // Microseconds since the watch began (times of frame.firstTime and frame.lastTime).
    qint64 startUs = 0;
    qint64 endUs = 0;
    // Quiet on the line before the frame's first byte, since the end of the frame before
    // (-1: the first frame). For a reply: the turnaround, from the end of its request.
    qint64 gapUs = -1;
    qint64 turnaroundUs = -1;
    // Not a frame but the notice that the request in `frame` got no reply: shown when the
    // next request, or the end of the watch, makes that plain.
    bool noReply = false;
};

// ">" sent by the panel, "<" by the PLC, "?" not known: the markers of traces.
char senderMarker(Sender sender);
// "panel", "plc", "unknown"
const char *senderName(Sender sender);

#endif
