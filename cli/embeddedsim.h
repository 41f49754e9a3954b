// The simulated PLC that `snpx poll --simulate` runs in-process on a
// pseudo-terminal, with moving values so that a poll shows changes.
#ifndef SNPXHOST_EMBEDDEDSIM_H
#define SNPXHOST_EMBEDDEDSIM_H

#include "linesettings.h"
#include "plcsimulator.h"
#include "simserver.h"

#include <QtCore/QString>

#include <memory>

class EmbeddedSimulator {
public:
    // Replies at the speed and character format of `pacing`.
    EmbeddedSimulator(const SimOptions &options, const LineSettings &pacing, int delayMs);
    ~EmbeddedSimulator();

    // Replies at once instead (for throughput work); call before start().
    void setPaced(bool on) { paced = on; }
    // Opens the pseudo-terminal and starts serving; *slavePath is the host's end.
    bool start(QString *slavePath, QString *error);
    void stop();
    PlcSimulator &simulator() { return *plc; }

private:
    void preset();

    std::unique_ptr<PlcSimulator> plc;
    std::unique_ptr<SimServer> server;
    LineSettings pacing;
    bool paced = true;
    int delay;
};

#endif
