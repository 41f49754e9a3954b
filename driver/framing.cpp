#include "framing.h"

#include "frames.h"
#include "sumframe.h"

namespace {

const FramingBackend kSnpx = {buildReadBatch, buildWriteBatch, canFrameWrite, true, true, false};
const FramingBackend kByteSum = {buildSumReadBatch, buildSumWriteBatch, canFrameSumWrite, false, false, true};

} // namespace

const FramingBackend &framingFor(int sumFraming)
{
    return sumFraming != 0 ? kByteSum : kSnpx;
}
