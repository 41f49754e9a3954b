// How long a byte takes to cross `snpx tap`: the delay the tap adds to the line it measures.
// Both ends are pseudo-terminals, so the figure is the tap's own: reading, passing on,
// and the wait on the side not due to speak. Compare it with a character time (573 us at
// 19200 baud, 11 bits).
#include "serialline.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The tap between the benchmark's two ends: the panel end opens the tap's pty, the PLC end
// holds the master of a pty whose slave the tap opens.
struct TapRig {
    QProcess tap;
    int plc = -1;
    int panel = -1;
    bool ok = false;

    TapRig()
    {
        QString slave, error;
        plc = openPtyMaster(&slave, &error);
        if (plc < 0)
            return;
        tap.start(QStringLiteral(SNPX_TOOL_PATH), {QStringLiteral("tap"), QStringLiteral("--pty"), QStringLiteral("--plc"), slave,
                                                   QStringLiteral("--no-figures")});
        if (!tap.waitForStarted(10000) || !tap.waitForReadyRead(10000))
            return;
        const QString path = QString::fromLocal8Bit(tap.readLine().trimmed()).section(QLatin1Char(' '), 1);
        panel = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        if (panel < 0)
            return;
        struct termios raw;
        tcgetattr(panel, &raw);
        cfmakeraw(&raw);
        tcsetattr(panel, TCSANOW, &raw);
        ok = true;
    }
    ~TapRig()
    {
        if (panel >= 0)
            ::close(panel);
        tap.terminate();
        tap.waitForFinished(5000);
        if (plc >= 0)
            ::close(plc);
    }
    // Keeps the tap's output from filling its pipe.
    void drain() { tap.readAllStandardOutput(); }
};

// Microseconds from writing one byte at `from` until it can be read at `to`; -1 on timeout.
double crossUs(int from, int to, char byte)
{
    const auto start = Clock::now();
    if (::write(from, &byte, 1) != 1)
        return -1;
    struct pollfd p = {to, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0)
        return -1;
    char got = 0;
    if (::read(to, &got, 1) != 1)
        return -1;
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A request byte, then a reply byte: each goes to the side the tap waits on.
void BM_TapDueSide(benchmark::State &state)
{
    TapRig rig;
    if (!rig.ok) {
        state.SkipWithError("cannot start the tap");
        return;
    }
    for (auto _ : state) {
        const double up = crossUs(rig.panel, rig.plc, 0x1B);
        const double down = crossUs(rig.plc, rig.panel, 0x1B);
        if (up < 0 || down < 0) {
            state.SkipWithError("a byte did not cross");
            return;
        }
        state.SetIterationTime((up + down) / 2 / 1e6);
        rig.drain();
    }
}

// Two panel bytes in a row: the second comes while the tap waits on the PLC.
void BM_TapOtherSide(benchmark::State &state)
{
    TapRig rig;
    if (!rig.ok) {
        state.SkipWithError("cannot start the tap");
        return;
    }
    crossUs(rig.panel, rig.plc, 0x1B);
    for (auto _ : state) {
        const double us = crossUs(rig.panel, rig.plc, 0x58);
        if (us < 0) {
            state.SkipWithError("a byte did not cross");
            return;
        }
        state.SetIterationTime(us / 1e6);
        rig.drain();
    }
}

BENCHMARK(BM_TapDueSide)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_TapOtherSide)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
