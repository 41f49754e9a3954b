#include "framing.h"

#include "frames.h"
#include "sumframe.h"

namespace {

const FramingBackend kSnpx = {buildReadFrame, buildWriteFrames, canFrameWrite, true, true, false};
const FramingBackend kByteSum = {buildSumReadFrame, buildSumWriteFrame, canFrameSumWrite, false, false, true};

} // namespace

const FramingBackend &framingFor(int sumFraming)
{
    return sumFraming != 0 ? kByteSum : kSnpx;
}
