/*
 * Steps each listed target once; a target listed twice steps twice.
 */
#include "ramp.h"

void applyRamps(PlcMemory &memory, const QVector<Ramp> &ramps)
{
    for (const Ramp &ramp : ramps)
        memory.step(ramp.memType, ramp.index);
}
