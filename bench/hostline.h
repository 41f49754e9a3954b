// The bench's one contact with the host's line and session code and with the
// simulator's server: everything that would move when those change shape.
#ifndef SNPXBENCH_HOSTLINE_H
#define SNPXBENCH_HOSTLINE_H

#include "measure.h"

#include "areaaddress.h"
#include "driverlibrary.h"

#include <QtCore/QVector>

// Exchanges of the driver through its exports and the host's line code, as
// the host's session does them (drop stale input, transmit, collect, DataCom)
// but without its bookkeeping, against the simulator sending at once.
// `warmup` exchanges (the attach among them) go before the measured ones.
bool runHostLine(const DriverApi &api, const char *kind, const QVector<AreaRange> &reads, int warmup,
                 int transactions, Span *out);

// The driver alone on the line: its exports with plain blocking write() and
// read() of the expected reply length, against the same simulator.
bool runDriverRaw(const DriverApi &api, const char *kind, const QVector<AreaRange> &reads, int warmup,
                  int transactions, Span *out);

// The same through the host's whole session, as `snpx poll --simulate` runs it
// (without its printing), timed on the session's communication thread.
bool runHostSession(const DriverApi &api, const char *kind, const QVector<AreaRange> &reads, int warmup,
                    int transactions, Span *out);

struct PacedFigures {
    int blocks = 0;
    quint64 cycles = 0;       // measured cycles, the first (with the attach) left out
    double cycleMs = 0;       // achieved, per cycle
    double lineMs = 0;        // the cycle's bytes at the baud rate, 11 bits a byte
    double exchanges = 0;     // per cycle
    double hostCpuUs = 0;     // CPU of the session's communication thread, per exchange
};

// Read cycles through the host's session against the simulator pacing its
// replies at `baud`, as `snpx poll --simulate --baud` runs them.
bool runPaced(const DriverApi &api, const QVector<AreaRange> &reads, int baud, int cycles, PacedFigures *out);

#endif
