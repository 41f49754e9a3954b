// The cyclic read plan: screen variables sorted by area and address, cut into
// pieces no larger than one request carries, and merged into as few blocks
// as the size limit allows.
#ifndef SNPX_VARLISTS_READPLANNER_H
#define SNPX_VARLISTS_READPLANNER_H

#include "snpxdriver.h"

#include <QtCore/QList>

struct PlanSettings {
    int blockSize = 0;       // W: words per word block, bytes per bit block
    int sumFraming = 0;      // copied into framingFlag
    int localDevice = 0;     // copied into deviceNo
    int defaultStation = 0;  // copied into station
};

// The blocks for `items`, in polling order. Items whose address text does not
// convert, whose code names no area or whose count is below 1 give no block;
// so do null entries. The part of a range past the end of its area is left
// out, which bounds the work whatever the count. A blockSize below 1 plans nothing.
QList<PlcVar> planReadBlocks(const QList<ReadItem *> &items, const PlanSettings &settings);

#endif
