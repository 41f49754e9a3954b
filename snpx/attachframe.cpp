#include "frames.h"
#include "replylayout.h"
#include "xmessage.h"

SendFrame buildAttachFrame()
{
    SendFrame frame;
    frame.bytes = buildXRequest(XRequest{});
    frame.sendLength = frame.bytes.size();
    frame.replyLength = snpx::kAttachReplySize;
    return frame;
}
