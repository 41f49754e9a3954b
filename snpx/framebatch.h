// The frames of one request, held in place. No request takes more than two
// (a multi-word write: the X-request and its text buffer), so the scheduler
// gets a request's frames without a heap-allocated list around them. A batch
// filled again reuses its frames: their byte buffers keep their capacity, so
// a driver that keeps one batch builds every frame without a heap call.
#ifndef SNPX_SNPX_FRAMEBATCH_H
#define SNPX_SNPX_FRAMEBATCH_H

#include "snpxdriver.h"

#include <QtCore/QVector>

#include <utility>

using FrameList = QVector<SendFrame>;

class FrameBatch {
public:
    static constexpr int kCapacity = 2;

    FrameBatch() = default;
    explicit FrameBatch(SendFrame frame) { append(std::move(frame)); }

    void append(SendFrame frame)
    {
        Q_ASSERT(count < kCapacity);
        frames[count++] = std::move(frame);
    }
    // Empties the batch; its frames keep their buffers for the next fill.
    void clear() { count = 0; }
    // The next frame, to be filled in full: it still holds what it last carried.
    SendFrame &add()
    {
        Q_ASSERT(count < kCapacity);
        return frames[count++];
    }
    // Gives every frame's byte buffer room for `bytes` once, ahead of any fill.
    void reserveBytes(int bytes)
    {
        for (SendFrame &frame : frames)
            frame.bytes.reserve(bytes);
    }
    bool isEmpty() const { return count == 0; }
    int size() const { return count; }
    const SendFrame *begin() const { return frames; }
    const SendFrame *end() const { return frames + count; }
    SendFrame *begin() { return frames; }
    SendFrame *end() { return frames + count; }

    // The same frames in a list, for callers that want one.
    FrameList toList() const
    {
        FrameList list;
        if (count != 0) {
            list.reserve(count);
            for (const SendFrame &frame : *this)
                list.append(frame);
        }
        return list;
    }

private:
    SendFrame frames[kCapacity];
    int count = 0;
};

// Sets the buffer to `size` bytes and returns them: in place when it is not
// shared and large enough, so a reused frame costs no allocation. What the
// bytes held before is left for the caller to overwrite.
inline char *refillBytes(QByteArray &bytes, int size)
{
    bytes.resize(size);
    return bytes.data();
}

// to = from, field by field; a text or data handle already shared with the
// source is left as it is, which spares its reference count two atomic steps
// when a frame carries the same block again.
inline void copyRequest(PlcVar &to, const PlcVar &from)
{
    to.hostId0 = from.hostId0;
    to.hostId1 = from.hostId1;
    to.direction = from.direction;
    to.framingFlag = from.framingFlag;
    to.deviceNo = from.deviceNo;
    to.result = from.result;
    if (!to.text1.isSharedWith(from.text1))
        to.text1 = from.text1;
    if (!to.text2.isSharedWith(from.text2))
        to.text2 = from.text2;
    to.memType = from.memType;
    to.address = from.address;
    to.station = from.station;
    to.count = from.count;
    to.param1 = from.param1;
    to.param2 = from.param2;
    if (!to.data.isSharedWith(from.data))
        to.data = from.data;
}

// Every field of a frame but its bytes.
inline void setFrameFields(SendFrame &frame, int sendLength, int replyLength, int dataOffset, int dataLength,
                           const PlcVar &request)
{
    frame.sendLength = sendLength;
    frame.replyLength = replyLength;
    frame.replyDataOffset = dataOffset;
    frame.replyDataLength = dataLength;
    copyRequest(frame.var, request);
    frame.aux3 = 0;
    frame.aux4 = 0;
    frame.aux5 = 0;
}

// The frames a fill function gives, in a batch of their own.
inline FrameBatch batchOf(bool (*fill)(const PlcVar &, FrameBatch &), const PlcVar &request)
{
    FrameBatch frames;
    fill(request, frames);
    return frames;
}

#endif
