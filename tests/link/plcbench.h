// Simulated PLCs on pseudo-terminals and snpx::Links on their other ends, with
// what each link told through its signals.
#ifndef LINKTESTS_PLCBENCH_H
#define LINKTESTS_PLCBENCH_H

#include "snpx/link.h"

#include "plcsimulator.h"
#include "simserver.h"

#include <QtCore/QVector>

#include <functional>
#include <memory>

// Generous: the suite must pass on a loaded two-core machine and under the sanitizers.
constexpr int linkWaitMs = 90000;

// Turns the event loop until `condition` holds; false after timeoutMs.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = linkWaitMs);

snpx::Range range(const char *text);

// One PLC on its own pseudo-terminal.
struct SimulatedPlc {
    explicit SimulatedPlc(const SimOptions &options = SimOptions());
    bool start(QString *error);     // a fresh pty; the link opens `pty`
    void hangUp();                  // the PLC's end of the line goes away
    PlcSimulator plc;
    std::unique_ptr<SimServer> server;
    QString pty;
};

// A link and everything it said.
struct WatchedLink {
    WatchedLink();
    QVector<snpx::Link::State> states;
    QVector<snpx::WriteResult> writes;
    QVector<snpx::ReadResult> reads;
    QVector<QVector<snpx::RangeValues>> valueBatches;
    snpx::Figures lastFigures;
    quint64 cyclesSeen = 0;      // figuresChanged after a cycle
    snpx::Link link;             // last: it goes first

    void useLine(const QString &pty);
    // The values of `r` as the link's last valuesChanged gave them; empty before any.
    QVector<quint16> lastValues(const snpx::Range &r) const;
    const snpx::WriteResult *write(int id) const;
    const snpx::ReadResult *read(int id) const;
    bool waitCycles(quint64 more, int timeoutMs = linkWaitMs);
};

QVector<quint16> plcWords(PlcSimulator &plc, const snpx::Range &r);

#endif
