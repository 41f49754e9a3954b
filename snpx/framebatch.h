// The frames of one request, held in place. No request takes more than two
// (a multi-word write: the X-request and its text buffer), so the scheduler
// gets a request's frames without a heap-allocated list around them.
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

#endif
