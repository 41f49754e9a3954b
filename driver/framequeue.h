// The frames of the request in flight, in the order they go out. The queue
// keeps one batch for the life of the driver and refills it for every
// request, so that building and sending frames costs no heap call once the
// buffers have their room; a frame's record stays where it is until the next
// request is framed.
#ifndef SNPX_DRIVER_FRAMEQUEUE_H
#define SNPX_DRIVER_FRAMEQUEUE_H

#include "framebatch.h"

class FrameQueue {
public:
    // Room for the longest SNP-X frame: a text buffer of 123 words is 254 bytes.
    static constexpr int kReservedBytes = 256;

    FrameQueue() { batch.reserveBytes(kReservedBytes); }

    bool isEmpty() const { return head >= batch.size(); }
    SendFrame &first() { return batch.begin()[head]; }
    const SendFrame &first() const { return batch.begin()[head]; }
    void removeFirst() { ++head; }
    void clear() { head = batch.size(); }
    // The batch to fill with the next request's frames; it holds none until then.
    FrameBatch &refill()
    {
        head = 0;
        batch.clear();
        return batch;
    }

private:
    FrameBatch batch;
    int head = 0;
};

#endif
