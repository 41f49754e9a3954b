// The write and one-shot read queues: appending with de-duplication and a cap.
// Pure list operations; the caller holds listMutex. The first entry of either
// queue may be on the wire, so it is never replaced.
#ifndef SNPX_VARLISTS_REQUESTQUEUE_H
#define SNPX_VARLISTS_REQUESTQUEUE_H

#include "snpxdriver.h"

#include <QtCore/QList>

// A request that would add an entry is dropped once a queue holds this many,
// forced and direct ones too: nothing a host calls grows a queue without bound.
constexpr int kQueueCapacity = 1024;

// Queues a write and returns the queue's size. With `force`, or while fewer
// than two entries are queued, it is appended. Otherwise the first later
// entry for the same station, memType, address and count takes all its fields
// in place; failing that it is appended. An append needs the queue below capacity.
int queueWrite(QList<PlcVar> &queue, const PlcVar &request, bool force);

// A direct one-shot read: appended unchanged while the queue is below
// capacity. Returns the queue's size.
int queueDirectOnceRead(QList<PlcVar> &queue, const PlcVar &request);

struct OnceReadSettings {
    int blockSize = 0;
    int multiStation = 0;
    int defaultStation = 0;
};

// Cuts a one-shot read of `request` (its text2 converted to `index`) into
// blocks of blockSize units and appends those not queued already, while the
// queue is below capacity. The host's record is rewritten as it goes: param1
// and param2 0, the station on single-station links, and on return the
// address and count of the last block. The range is clipped to its area.
// Returns the queue's size; a negative count or a blockSize below 1 is refused
// (nothing changes, the size is returned as it is).
int queueOnceRead(QList<PlcVar> &queue, PlcVar &request, int index, const OnceReadSettings &settings);

#endif
