/*
 * Holds both framing tables as constants, so a reference from framingFor() stays valid; any
 * nonzero sumFraming selects kByteSum.
 */
#include "framing.h"

#include "frames.h"
#include "sumframe.h"

namespace {

const FramingBackend kSnpx = {fillReadBatch, fillWriteBatch, canFrameWrite, true, true, false};
const FramingBackend kByteSum = {fillSumReadBatch, fillSumWriteBatch, canFrameSumWrite, false, false, true};

} // namespace

const FramingBackend &framingFor(int sumFraming)
{
    return sumFraming != 0 ? kByteSum : kSnpx;
}
