#include "frames.h"
#include "replylayout.h"
#include "xmessage.h"

#include <utility>

SendFrame buildAttachFrame()
{
    FrameBatch frames;
    fillAttachFrame(frames);
    return std::move(frames.begin()[0]);
}

void fillAttachFrame(FrameBatch &frames)
{
    static const PlcVar noRequest;
    frames.clear();
    SendFrame &frame = frames.add();
    writeXRequest(XRequest{}, frame.bytes);
    setFrameFields(frame, frame.bytes.size(), snpx::kAttachReplySize, 0, 0, noRequest);
}
