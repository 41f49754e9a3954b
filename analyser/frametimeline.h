// Puts decoded frames in time: who sent each, the gap before it, the turnaround of each
// reply, and which requests went unanswered.
#ifndef SNPXHOST_FRAMETIMELINE_H
#define SNPXHOST_FRAMETIMELINE_H

#include "watchedframe.h"

#include <QtCore/QVector>

class FrameTimeline {
public:
    // `frame` in time, preceded by the no-reply notice of the request before it when this
    // frame is another request.
    QVector<WatchedFrame> add(const FrameDecode::DecodedFrame &frame);
    // The end of the watch: the notice for the request still waiting, if any.
    QVector<WatchedFrame> finish();

private:
    WatchedFrame noReplyNotice() const;

    bool havePrevious = false;
    qint64 previousEndUs = 0;
    bool pending = false;          // `request` wants a reply that has not come yet
    WatchedFrame request;
};

#endif
