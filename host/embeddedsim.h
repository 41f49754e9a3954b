// The simulated PLC that `snpx poll --simulate` runs in-process on a
// pseudo-terminal, with moving values so that a poll shows changes.
#ifndef SNPXHOST_EMBEDDEDSIM_H
#define SNPXHOST_EMBEDDEDSIM_H

#include "plcsimulator.h"
#include "simserver.h"

#include <QtCore/QString>

#include <memory>

class EmbeddedSimulator {
public:
    EmbeddedSimulator(const SimOptions &options, int pacingBaud, int delayMs);
    ~EmbeddedSimulator();

    // Opens the pseudo-terminal and starts serving; *slavePath is the host's end.
    bool start(QString *slavePath, QString *error);
    void stop();
    PlcSimulator &simulator() { return *plc; }

private:
    void preset();

    std::unique_ptr<PlcSimulator> plc;
    std::unique_ptr<SimServer> server;
    int pacing;
    int delay;
};

#endif
