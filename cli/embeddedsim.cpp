/*
 * Sets up one or more simulated PLCs with known memory contents and serves them through one
 * SimServer on a pseudo-terminal. The server works on raw pointers to simulators this class owns,
 * so the stations must be settled before start().
 */
#include "embeddedsim.h"

#include "snpxdriver.h"

#include <QtCore/QStringList>

namespace {

constexpr int rampTickMs = 100;

} // namespace

EmbeddedSimulator::EmbeddedSimulator(const SimOptions &options, const LineSettings &line, int delayMs)
    : plc(std::make_unique<PlcSimulator>(options)), settings(options), pacing(line), delay(delayMs)
{
}

// The first station replaces the main simulator and the rest go to others: for 1, 2, 3 the main
// one gets 1 and others holds 2 and 3. An empty list keeps the present simulator.
void EmbeddedSimulator::setStations(const QVector<int> &stations)
{
    others.clear();
    busStations = stations;
    for (int i = 0; i < stations.size(); ++i) {
        SimOptions o = settings;
        o.station = stations.at(i);
        // The adapter that hears itself is the bus's, heard once.
        o.echo = settings.echo && i == 0;
        if (i == 0)
            plc = std::make_unique<PlcSimulator>(o);
        else
            others.push_back(std::make_unique<PlcSimulator>(o));
    }
}

EmbeddedSimulator::~EmbeddedSimulator() { stop(); }

void EmbeddedSimulator::preset(PlcMemory &m, int station)
{
    // On a bus each PLC's words tell its station: %R3 of station 2 holds 2300.
    const int base = station > 0 ? 1000 * station : 0;
    // Starts at index 2 because start() ramps words 0 and 1. The cast wraps from station 64 on:
    // 64000 + 1600 = 65600 is stored as 64.
    for (int i = 2; i < 16; ++i)
        m.setWord(MemR, i, static_cast<quint16>(base + 100 * (i + 1)));
    m.setWord(MemAI, 2, 4095);
    m.setWord(MemAI, 3, 2048);
    m.setWord(MemAQ, 0, 0x0BAD);
    for (int i = 8; i < 16; i += 2)
        m.setBit(MemM, i, true);
    for (int i = 0; i < 16; i += 3)
        m.setBit(MemI, i, true);
    m.setBit(MemQ, 0, true);
    m.setBit(MemT, 4, true);
}

bool EmbeddedSimulator::start(QString *slavePath, QString *error)
{
    preset(plc->memory(), busStations.value(0, -1));
    server = std::make_unique<SimServer>(plc.get());
    for (std::size_t i = 0; i < others.size(); ++i) {
        // Entry 0 of busStations belongs to the main simulator, hence the shift by one.
        preset(others[i]->memory(), busStations.value(int(i) + 1, -1));
        server->addStation(others[i].get());
    }
    if (!server->openPty(slavePath, error))
        return false;
    server->setPacing(pacing);
    if (!paced)
        server->setPacingBaud(0);
    server->setDelayMs(delay);
    server->setRamps({{MemR, 0}, {MemR, 1}, {MemAI, 0}, {MemAI, 1}, {MemM, 0}, {MemM, 1}, {MemI, 1}, {MemQ, 1}},
                     rampTickMs);
    return server->start(error);
}

// The destructor calls this too, so it must cope with a start() that never ran.
void EmbeddedSimulator::stop()
{
    if (server)
        server->stop();
}
