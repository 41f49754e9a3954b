// The --trace view of an exchange: the frame and the reply in hex, each with
// its time and direction, read from the exchange record.
#ifndef SNPXHOST_EXCHANGETRACE_H
#define SNPXHOST_EXCHANGETRACE_H

#include "exchangerecord.h"

#include <QtCore/QStringList>

// "    0.0123 > 1B 58 ..." and "    0.0456 < 1B 52 ...  [result 1 good]".
QStringList traceLines(const ExchangeRecord &record);

// Prints the trace lines on stderr, whole, however many threads trace.
void printTrace(const ExchangeRecord &record);

#endif
