// Simulated PLCs on pseudo-terminals and snpx::Links on their other ends, with
// what each link told through its signals.
#ifndef LINKTESTS_PLCBENCH_H
#define LINKTESTS_PLCBENCH_H

#include "snpx/link.h"

#include "plcsimulator.h"
#include "simserver.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QVector>

#include <functional>
#include <memory>

// Generous: the suite must pass on a loaded two-core machine and under the sanitizers.
constexpr int linkWaitMs = 90000;

// Turns the event loop until `condition` holds; false after timeoutMs.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = linkWaitMs);

snpx::Range range(const char *text);

// One PLC on its own pseudo-terminal.
// The link opens the pty by a name of its own, as a real port's device node, which goes
// before the pty does: a link that reconnects can never open the pty number the system
// hands to another program (another test's terminal or PLC) once this one is gone.
struct SimulatedPlc {
    explicit SimulatedPlc(const SimOptions &options = SimOptions());
    ~SimulatedPlc();
    bool start(QString *error);     // a fresh pty; the link opens `pty`
    void hangUp();                  // the PLC's end of the line goes away, its name first
    PlcSimulator plc;
    std::unique_ptr<SimServer> server;
    QString pty;                    // the pty's name for the links
    QString slave;                  // the pty itself
private:
    std::unique_ptr<QTemporaryDir> names;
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
