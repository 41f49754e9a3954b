/*
 * Runs a simulated PLC behind a pseudo-terminal and records what a link at the other end signals,
 * so that a test can act and then wait for the outcome. SimulatedPlc::start() gives the pty a name
 * of its own, which WatchedLink::useLine() takes. The link's signals fill the recording vectors
 * while the event loop turns, which the wait functions see to. plcWords() reads the simulator's
 * memory directly, in the form lastValues() returns, so the two can be compared.
 */
#include "plcbench.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    QTimer tick;   // wakes the wait for events now and then
    tick.start(10);
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

snpx::Range range(const char *text)
{
    snpx::Range out;
    QString error;
    EXPECT_TRUE(snpx::parseRange(QLatin1String(text), &out, &error)) << text << ": " << error.toStdString();
    return out;
}

SimulatedPlc::SimulatedPlc(const SimOptions &options) : plc(options) {}

SimulatedPlc::~SimulatedPlc() { hangUp(); }

bool SimulatedPlc::start(QString *error)
{
    hangUp();
    server = std::make_unique<SimServer>(&plc);
    if (!server->openPty(&slave, error))
        return false;
    names = std::make_unique<QTemporaryDir>();
    pty = names->filePath(QStringLiteral("ttyPLC"));
    if (!names->isValid() || !QFile::link(slave, pty)) {
        *error = QStringLiteral("cannot name the pty %1 as %2").arg(slave, pty);
        return false;
    }
    return server->start(error);
}

void SimulatedPlc::hangUp()
{
    // pty keeps its text after a hang-up, so a second call, as from the destructor, merely fails
    // to remove a name already gone.
    if (!pty.isEmpty())
        QFile::remove(pty);
    server.reset();
}

WatchedLink::WatchedLink()
{
    QObject::connect(&link, &snpx::Link::stateChanged, [this](snpx::Link::State s) { states.append(s); });
    QObject::connect(&link, &snpx::Link::writeFinished, [this](const snpx::WriteResult &w) { writes.append(w); });
    QObject::connect(&link, &snpx::Link::readFinished, [this](const snpx::ReadResult &r) { reads.append(r); });
    QObject::connect(&link, &snpx::Link::valuesChanged,
                     [this](const QVector<snpx::RangeValues> &v) { valueBatches.append(v); });
    QObject::connect(&link, &snpx::Link::figuresChanged, [this](const snpx::Figures &f) {
        lastFigures = f;
        cyclesSeen = f.readCycles;
    });
    link.setReplyTimeout(150);   // faults cost little time
}

void WatchedLink::useLine(const QString &pty)
{
    snpx::LineConfig line;
    line.device = pty;
    line.unpaced = true;   // the simulated PLCs reply at once
    link.setLine(line);
}

QVector<quint16> WatchedLink::lastValues(const snpx::Range &r) const
{
    // Newest batch first: a range absent from the latest batch still yields its values from an
    // earlier one.
    for (int i = valueBatches.size() - 1; i >= 0; --i) {
        for (const snpx::RangeValues &v : valueBatches.at(i)) {
            if (v.range == r)
                return v.values;
        }
    }
    return {};
}

// The pointer leads into writes and may dangle once another result is appended, so use it before
// the event loop turns again.
const snpx::WriteResult *WatchedLink::write(int id) const
{
    for (const snpx::WriteResult &w : writes) {
        if (w.id == id)
            return &w;
    }
    return nullptr;
}

const snpx::ReadResult *WatchedLink::read(int id) const
{
    for (const snpx::ReadResult &r : reads) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

bool WatchedLink::waitCycles(quint64 more, int timeoutMs)
{
    const quint64 target = cyclesSeen + more;
    return waitUntil([&] { return cyclesSeen >= target; }, timeoutMs);
}

QVector<quint16> plcWords(PlcSimulator &plc, const snpx::Range &r)
{
    const int memType = static_cast<int>(r.area);
    const bool bits = memType <= static_cast<int>(snpx::Area::SC);
    QVector<quint16> out;
    for (int i = 0; i < r.count; ++i) {
        // Ranges count from 1, the simulator's memory from 0: %R10:5 reads words 9 to 13.
        const int index = r.start - 1 + i;
        out.append(bits ? (plc.memory().bit(memType, index) ? 1 : 0) : plc.memory().word(memType, index));
    }
    return out;
}
