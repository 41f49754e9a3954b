/*
 * Owns the simulated PLCs and the lines they serve on. open() builds one Served entry per PLC,
 * with its memory preset and its pty, serial port or TCP listener open; start() then sets them
 * serving, and stop() ends that and removes the links made to ptys. The entries stay in the order
 * of the PLCs given and survive stop(), so the text and counter methods can be matched by index.
 * open() must come before start(), and a failure in either stops the whole plant.
 */
#include "simplant.h"

#include "plcmemory.h"
#include "simserver.h"
#include "tcpsimserver.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

// Either `tcp` or `line` is set, and the methods below branch on `tcp`. Both servers hold bare
// pointers to the simulators, which are declared before them and so are destroyed after them.
struct SimPlant::Served {
    QString name;
    std::unique_ptr<PlcSimulator> plc;
    std::vector<std::unique_ptr<PlcSimulator>> bus;   // the others on its line
    std::unique_ptr<SimServer> line;     // a pty or serial port
    std::unique_ptr<TcpSimServer> tcp;
    QString where;                       // the pty's end, the device or ADDR:PORT
    QString madeLink;                    // the path this plant made a link at
};

namespace {

void presetMemory(PlcMemory &memory, const QVector<AreaAssignment> &presets)
{
    for (const AreaAssignment &assignment : presets) {
        for (int i = 0; i < assignment.values.size(); ++i) {
            // Addresses count from 1 and memory from 0: an assignment at address 1 with the values
            // 1, 2, 3 fills the indexes 0, 1 and 2. In a bit area any value but 0 sets the bit.
            const int index = assignment.address - 1 + i;
            if (isBitArea(assignment.memType))
                memory.setBit(assignment.memType, index, assignment.values[i] != 0);
            else
                memory.setWord(assignment.memType, index, assignment.values[i]);
        }
    }
}

// Points `path` at the pty's end. A link left by an earlier run is replaced;
// anything else at the path is not ours to remove.
bool linkToPty(const QString &path, const QString &ptyPath, QString *error)
{
    const QFileInfo info(path);
    // Asked before exists(), which follows the link: one whose pty is gone would look like a free
    // path, and making the new link would then fail.
    if (info.isSymLink()) {
        if (!QFile::remove(path)) {
            *error = QStringLiteral("cannot replace the link %1").arg(path);
            return false;
        }
    } else if (info.exists()) {
        *error = QStringLiteral("%1 exists and is not a link: the simulator links only a free path to its pty").arg(path);
        return false;
    }
    if (!QFile::link(ptyPath, path)) {
        *error = QStringLiteral("cannot make %1 a link to %2").arg(path, ptyPath);
        return false;
    }
    return true;
}

} // namespace

SimPlant::SimPlant(const SimPlantSetup &s) : setup(s) {}

SimPlant::~SimPlant() { stop(); }

// All or nothing: when one PLC fails, those opened before it are stopped and dropped. With several
// PLCs the error gets the name of the one that failed.
bool SimPlant::open(const QVector<SimPlc> &plcs, QString *error)
{
    for (const SimPlc &plc : plcs) {
        if (!openOne(plc, error)) {
            *error = plcs.size() > 1 ? QStringLiteral("%1: %2").arg(plc.name, *error) : *error;
            stop();
            served.clear();
            return false;
        }
    }
    return true;
}

// The entry joins `served` only once it is complete. On an earlier return it is destroyed here,
// and stop() never sees it.
bool SimPlant::openOne(const SimPlc &plc, QString *error)
{
    auto s = std::make_unique<Served>();
    s->name = plc.name;
    s->plc = std::make_unique<PlcSimulator>(plc.options);
    presetMemory(s->plc->memory(), plc.presets);
    if (plc.serve == SimPlc::Serve::Tcp) {
        TcpSimServer::Setup tcpSetup;
        tcpSetup.pacing = plc.line;
        tcpSetup.paced = setup.paced;
        tcpSetup.turnaroundMs = setup.turnaroundMs;
        tcpSetup.delayMs = setup.delayMs;
        tcpSetup.ramps = setup.ramps;
        tcpSetup.rampTickMs = setup.rampTickMs;
        tcpSetup.idleMs = setup.idleMs;
        s->tcp = std::make_unique<TcpSimServer>(s->plc.get(), tcpSetup);
        const QString address = plc.listen.host.isEmpty() ? QStringLiteral("127.0.0.1") : plc.listen.host;
        if (!s->tcp->listen(address, plc.listen.port, error))
            return false;
        s->where = s->tcp->address();
        served.push_back(std::move(s));
        return true;
    }
    s->line = std::make_unique<SimServer>(s->plc.get());
    for (const int station : plc.busStations) {
        SimOptions options = plc.options;
        options.station = station;
        options.echo = false;   // the bus's adapter echoes once
        s->bus.push_back(std::make_unique<PlcSimulator>(options));
        presetMemory(s->bus.back()->memory(), plc.presets);
        // The line keeps a bare pointer; growing the vector moves only the owning pointers, not
        // the simulators, so it stays valid.
        s->line->addStation(s->bus.back().get());
    }
    if (plc.serve == SimPlc::Serve::Pty) {
        if (!s->line->openPty(&s->where, error))
            return false;
        if (!plc.device.isEmpty()) {
            if (!linkToPty(plc.device, s->where, error))
                return false;
            // Recorded only after the link was made, so stop() cannot remove a path that
            // linkToPty() refused.
            s->madeLink = plc.device;
        }
    } else {
        if (!s->line->openPort(plc.device, plc.line, error))
            return false;
        s->where = plc.device;
    }
    s->line->setPacing(plc.line);
    // A baud of 0 stands for no pacing. It is set after setPacing(), which has just passed on the
    // line's real speed.
    if (!setup.paced)
        s->line->setPacingBaud(0);
    s->line->setTurnaroundMs(setup.turnaroundMs);
    s->line->setDelayMs(setup.delayMs);
    s->line->setRamps(setup.ramps, setup.rampTickMs);
    served.push_back(std::move(s));
    return true;
}

bool SimPlant::start(QString *error)
{
    for (const auto &s : served) {
        const bool ok = s->tcp ? s->tcp->start(error) : s->line->start(error);
        if (!ok) {
            stop();
            return false;
        }
    }
    return true;
}

// May run more than once, as after a failed start and again in the destructor: the cleared
// madeLink keeps a second call from removing a link someone else has since made. The path is also
// left alone if it is no longer a link.
void SimPlant::stop()
{
    for (const auto &s : served) {
        // The name goes before the pty: a poll that reconnects by it must never reach
        // the pty number the system hands to another program next.
        if (!s->madeLink.isEmpty() && QFileInfo(s->madeLink).isSymLink())
            QFile::remove(s->madeLink);
        s->madeLink.clear();
        if (s->tcp)
            s->tcp->stop();
        if (s->line)
            s->line->stop();
    }
}

QStringList SimPlant::announcements() const
{
    QStringList lines;
    for (const auto &s : served)
        lines << (s->tcp ? QStringLiteral("tcp: ") : QStringLiteral("pty: ")) + s->where;
    return lines;
}

QStringList SimPlant::places() const
{
    QStringList lines;
    for (const auto &s : served) {
        QString where = s->tcp ? QStringLiteral("tcp ") + s->where : s->where;
        // A linked pty shows both names, such as "press on /tmp/plc (-> /dev/pts/4)", while
        // announcements() gives the pty's own path.
        if (!s->madeLink.isEmpty())
            where = QStringLiteral("%1 (-> %2)").arg(s->madeLink, where);
        lines << (served.size() > 1 ? QStringLiteral("%1 on %2").arg(s->name, where) : where);
    }
    return lines;
}

QVector<SimStats> SimPlant::stats() const
{
    QVector<SimStats> all;
    for (const auto &s : served)
        all.append(s->plc->stats());
    return all;
}

// Covers only the first entry, and is empty when nothing is open; stats() in turn leaves out the
// other PLCs of a bus.
QVector<SimStats> SimPlant::busStats() const
{
    QVector<SimStats> all;
    if (served.empty())
        return all;
    all.append(served.front()->plc->stats());
    for (const auto &other : served.front()->bus)
        all.append(other->stats());
    return all;
}
