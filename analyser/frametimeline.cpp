/*
 * Works out who sent each decoded frame and places it in time against the frames before it. add()
 * holds the latest request until a PLC frame answers it, another request displaces it or finish()
 * ends the watch; the last two give out a no-reply copy of it. Frames must come in line order,
 * since gaps and turnarounds are measured from state kept between calls.
 */
#include "frametimeline.h"

#include <algorithm>

using FrameDecode::DecodedFrame;
using FrameDecode::Stream;

char senderMarker(Sender sender)
{
    switch (sender) {
    case Sender::Panel: return '>';
    case Sender::Plc: return '<';
    default: return '?';
    }
}

const char *senderName(Sender sender)
{
    switch (sender) {
    case Sender::Panel: return "panel";
    case Sender::Plc: return "plc";
    default: return "unknown";
    }
}

namespace {

// The stream outranks the frame's kind, which is consulted only when the stream names no side.
Sender senderOf(const DecodedFrame &frame)
{
    if (frame.stream == Stream::Requests)
        return Sender::Panel;
    if (frame.stream == Stream::Replies)
        return Sender::Plc;
    if (frame.isRequest())
        return Sender::Panel;
    if (frame.isReply())
        return Sender::Plc;
    return Sender::Unknown;
}

} // namespace

QVector<WatchedFrame> FrameTimeline::add(const DecodedFrame &frame)
{
    WatchedFrame watched;
    watched.frame = frame;
    watched.sender = senderOf(frame);
    watched.startUs = frame.firstTime;
    watched.endUs = frame.lastTime;
    if (havePrevious)
        watched.gapUs = std::max<qint64>(0, watched.startUs - previousEndUs);
    havePrevious = true;
    // Never moves back: after an end at 500, a frame starting at 480 gets gap 0.
    previousEndUs = std::max(previousEndUs, watched.endUs);

    QVector<WatchedFrame> out;
    // Anything from the PLC's side answers the request, even bytes that start no frame.
    if (pending && watched.sender == Sender::Plc) {
        watched.turnaroundUs = std::max<qint64>(0, watched.startUs - request.endUs);
        pending = false;
    } else if (pending && frame.isRequest()) {
        // Must precede the assignment to `request` below, which overwrites the unanswered one.
        out.append(noReplyNotice());
        pending = false;
    }
    if (frame.isRequest()) {
        request = watched;
        pending = true;
    }
    out.append(watched);
    return out;
}

QVector<WatchedFrame> FrameTimeline::finish()
{
    QVector<WatchedFrame> out;
    if (pending)
        out.append(noReplyNotice());
    pending = false;
    return out;
}

WatchedFrame FrameTimeline::noReplyNotice() const
{
    WatchedFrame notice = request;
    notice.noReply = true;
    // The gap already went out with the request itself.
    notice.gapUs = -1;
    return notice;
}
