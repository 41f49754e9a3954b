#include "requestqueue.h"

#include "registerimage.h"

#include <algorithm>
#include <climits>

namespace {

bool sameTarget(const PlcVar &a, const PlcVar &b)
{
    return a.station == b.station && a.memType == b.memType && a.address == b.address
        && a.count == b.count;
}

bool sameOnceRead(const PlcVar &a, const PlcVar &b)
{
    return a.hostId0 == b.hostId0 && a.hostId1 == b.hostId1 && sameTarget(a, b);
}

// The range of a one-shot read in the units of its blocks.
struct OnceReadRange {
    qint64 start;  // first element of the first block
    qint64 total;  // units to read: bytes for bit memory, words otherwise
    qint64 step;   // elements between block starts
};

OnceReadRange onceReadRange(const PlcVar &request, int index, int blockSize)
{
    const qint64 count = request.count;
    if (isBitMemType(request.memType)) {
        const qint64 start = index - index % 8;
        qint64 total = (index % 8 + count + 7) / 8;
        total = std::min(total, std::max<qint64>(0, bitAreaBytes(areaCapacity(request.memType)) - start / 8));
        return {start, total, 8 * qint64(blockSize)};
    }
    if (isWordMemType(request.memType)) {
        const qint64 total = std::min(count, std::max<qint64>(0, areaCapacity(request.memType) - index));
        return {index, total, blockSize};
    }
    // A code that names no area keeps the address it came with.
    return {request.address, count, blockSize};
}

} // namespace

int queueWrite(QList<PlcVar> &queue, const PlcVar &request, bool force)
{
    if (force || queue.size() < 2) {
        if (queue.size() < kQueueCapacity)
            queue.append(request);
        return queue.size();
    }
    for (int i = 1; i < queue.size(); ++i) {
        if (sameTarget(queue[i], request)) {
            queue[i] = request;
            return queue.size();
        }
    }
    if (queue.size() < kQueueCapacity)
        queue.append(request);
    return queue.size();
}

int queueDirectOnceRead(QList<PlcVar> &queue, const PlcVar &request)
{
    if (queue.size() < kQueueCapacity)
        queue.append(request);
    return queue.size();
}

int queueOnceRead(QList<PlcVar> &queue, PlcVar &request, int index, const OnceReadSettings &settings)
{
    if (settings.blockSize < 1 || request.count < 0)
        return queue.size();

    request.param1 = 0;
    request.param2 = 0;
    if (settings.multiStation == 0)
        request.station = settings.defaultStation;

    const OnceReadRange range = onceReadRange(request, index, settings.blockSize);
    const qint64 size = settings.blockSize;
    const qint64 blocks = range.total / size + (range.total % size != 0 ? 1 : 0);
    for (qint64 k = 0; k < blocks; ++k) {
        const qint64 address = range.start + k * range.step;
        if (address > INT_MAX)
            break;
        request.address = int(address);
        request.count = int(k == blocks - 1 && range.total % size != 0 ? range.total % size : size);
        const bool queued = std::any_of(queue.cbegin(), queue.cend(),
                                        [&](const PlcVar &entry) { return sameOnceRead(entry, request); });
        if (!queued) {
            if (queue.size() >= kQueueCapacity)
                break; // nothing further can be appended
            queue.append(request);
        }
    }
    return queue.size();
}
