// The peer: libmodbus's RTU master reading holding registers from its own
// RTU slave over a pseudo-terminal pair, one transaction per read.
#ifndef SNPXBENCH_MODBUSPEER_H
#define SNPXBENCH_MODBUSPEER_H

#include "measure.h"

// Request and reply sizes of a read of `registers` holding registers.
constexpr int modbusRequestBytes = 8;
constexpr int modbusReplyBytes(int registers) { return 5 + 2 * registers; }

// False when the run could not be set up or a read failed.
bool runModbus(const char *kind, int transactions, int registers, Span *out);

#endif
