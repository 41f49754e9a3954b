// The simulated PLCs `snpx sim` serves at once: each with its own memory,
// faults and framing, on its own pseudo-terminal, serial port or TCP port,
// each on its own thread, so one stands in for a plant of many links.
#ifndef SNPXHOST_SIMPLANT_H
#define SNPXHOST_SIMPLANT_H

#include "areaaddress.h"
#include "hostport.h"
#include "linesettings.h"
#include "plcsimulator.h"
#include "ramp.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <memory>

// One simulated PLC and where it serves.
struct SimPlc {
    enum class Serve { Pty, Port, Tcp };
    QString name;                       // the link it stands in for ("1", "2", ... without a config)
    Serve serve = Serve::Pty;
    QString device;                     // Port: the device; Pty: a path made a link to the pty's end (empty: none)
    HostPort listen;                    // Tcp: where (an empty host is 127.0.0.1)
    LineSettings line;                  // speed and character format, of the port and of the pacing
    SimOptions options;
    QVector<AreaAssignment> presets;
    // Pty or Port: more PLCs on the same line, one at each of these stations, preset alike.
    QVector<int> busStations;
};

// What every PLC of a plant does alike.
struct SimPlantSetup {
    bool paced = true;
    int turnaroundMs = 0;
    int delayMs = 2000;
    int idleMs = 10000;     // TCP: a silent client makes way for a waiting one after this
    QVector<Ramp> ramps;
    int rampTickMs = 500;
};

class SimPlant {
public:
    explicit SimPlant(const SimPlantSetup &setup);
    ~SimPlant();   // stops, and removes the links it made
    SimPlant(const SimPlant &) = delete;
    SimPlant &operator=(const SimPlant &) = delete;

    // Opens every PLC's line or listener; on a failure nothing stays open.
    bool open(const QVector<SimPlc> &plcs, QString *error);
    bool start(QString *error);
    void stop();   // idempotent

    // Per PLC, in order: "pty: PATH" or "tcp: ADDR:PORT", what a script reads on stdout.
    QStringList announcements() const;
    // Per PLC: "NAME on PATH" and the like, for the user.
    QStringList places() const;
    QVector<SimStats> stats() const;
    // The first PLC's line as a bus: its own figures, then those of each of its busStations.
    QVector<SimStats> busStats() const;

private:
    struct Served;
    bool openOne(const SimPlc &plc, QString *error);

    SimPlantSetup setup;
    std::vector<std::unique_ptr<Served>> served;
};

#endif
