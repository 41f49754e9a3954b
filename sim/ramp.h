// Live data for demos.
#ifndef SNPXSIM_RAMP_H
#define SNPXSIM_RAMP_H

#include "plcmemory.h"

#include <QtCore/QVector>

struct Ramp { int memType = -1; int index = 0; };   // a word: counter +1 per tick; a bit: toggles per tick
void applyRamps(PlcMemory &memory, const QVector<Ramp> &ramps);   // one tick

#endif
