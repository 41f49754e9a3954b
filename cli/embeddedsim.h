// The simulated PLC that `snpx poll --simulate` runs in-process on a
// pseudo-terminal, with moving values so that a poll shows changes.
#ifndef SNPXHOST_EMBEDDEDSIM_H
#define SNPXHOST_EMBEDDEDSIM_H

#include "linesettings.h"
#include "plcsimulator.h"
#include "simserver.h"

#include <QtCore/QString>

#include <QtCore/QVector>

#include <memory>
#include <vector>

class EmbeddedSimulator {
public:
    // Replies at the speed and character format of `pacing`.
    EmbeddedSimulator(const SimOptions &options, const LineSettings &pacing, int delayMs);
    ~EmbeddedSimulator();

    // Replies at once instead (for throughput work); call before start().
    void setPaced(bool on) { paced = on; }
    // Several PLCs on the one line, one per station (byte-sum framing); before start().
    void setStations(const QVector<int> &stations);
    // Opens the pseudo-terminal and starts serving; *slavePath is the host's end.
    bool start(QString *slavePath, QString *error);
    void stop();
    PlcSimulator &simulator() { return *plc; }

private:
    static void preset(PlcMemory &m, int station);

    std::unique_ptr<PlcSimulator> plc;
    std::vector<std::unique_ptr<PlcSimulator>> others;   // the other stations of a bus
    SimOptions settings;
    QVector<int> busStations;
    std::unique_ptr<SimServer> server;
    LineSettings pacing;
    bool paced = true;
    int delay;
};

#endif
