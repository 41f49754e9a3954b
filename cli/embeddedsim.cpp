#include "embeddedsim.h"

#include "snpxdriver.h"

#include <QtCore/QStringList>

namespace {

constexpr int rampTickMs = 100;

} // namespace

EmbeddedSimulator::EmbeddedSimulator(const SimOptions &options, const LineSettings &line, int delayMs)
    : plc(std::make_unique<PlcSimulator>(options)), pacing(line), delay(delayMs)
{
}

EmbeddedSimulator::~EmbeddedSimulator() { stop(); }

void EmbeddedSimulator::preset()
{
    PlcMemory &m = plc->memory();
    for (int i = 2; i < 16; ++i)
        m.setWord(MemR, i, static_cast<quint16>(100 * (i + 1)));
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
    preset();
    server = std::make_unique<SimServer>(plc.get());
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

void EmbeddedSimulator::stop()
{
    if (server)
        server->stop();
}
