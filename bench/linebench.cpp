// End to end over pseudo-terminals, master CPU and wall time per transaction:
//   linebench compare [--rounds R] [--n N] [--only KIND]   ours beside libmodbus and the floor, interleaved
//   linebench pacing [--cycles C] [--screen NAME] [--baud B]   line utilisation with the simulator's pacing
// System calls are counted from outside: scripts/bench runs `compare` under
// strace and counts the master thread's calls between the marks of measure.h.
#include "floorline.h"
#include "hostline.h"
#include "modbuspeer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// A 10-word read: 24 bytes out and 35 back.
constexpr int ourRequestBytes = 24;
constexpr int ourReplyBytes = 35;
// Used for the driver's read and the libmodbus read alike, so both fetch the same 20 bytes of
// data; the frames around them differ in size.
constexpr int words = 10;
// Has to stay above 0, because runHostSession starts its clock at the end of the last warm-up
// exchange.
constexpr int warmupExchanges = 20;

struct Kind {
    const char *name;
    const char *what;
};

// The names are also the keys that runKind compares and the values --only accepts. A kind added
// here needs its branch there, or each round reports it as failed.
const Kind kinds[] = {
    {"driver-raw", "driver exports + plain write()/read(), simulator unpaced"},
    {"host-line", "driver exports + the host's line code, simulator unpaced"},
    {"host-session", "the host's whole session (snpx poll), simulator unpaced"},
    {"modbus", "libmodbus RTU master against its RTU slave, 10 registers"},
    {"floor-ours", "plain write()/read(), 24 bytes out, 35 back"},
    {"floor-modbus", "plain write()/read(), 8 bytes out, 25 back"},
};

// Works on a copy, so the samples keep their order. An even count gives the mean of the middle
// two: 1, 2, 4 and 9 give 3. An empty list, from a kind that failed in each round, gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// A missing option, a missing or unreadable value and a number below 1 all give the fallback, so
// `--rounds 0` runs the default number of rounds.
int intOption(const QStringList &args, const char *name, int fallback)
{
    const int at = args.indexOf(QLatin1String(name));
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    bool ok = false;
    const int v = args.at(at + 1).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// Each call sets up its own terminal pair and peer, so a failed run leaves no open line to the
// next one. Without libmodbus the last two branches are not compiled and their names return false;
// compare() leaves them out beforehand through available().
bool runKind(const DriverApi &api, const std::string &name, int n, Span *out)
{
    const QVector<AreaRange> reads{AreaRange{MemR, 1, words}};
    if (name == "driver-raw")
        return runDriverRaw(api, "driver-raw", reads, warmupExchanges, n, out);
    if (name == "host-line")
        return runHostLine(api, "host-line", reads, warmupExchanges, n, out);
    if (name == "host-session")
        return runHostSession(api, "host-session", reads, warmupExchanges, n, out);
    if (name == "floor-ours")
        return runFloor("floor-ours", n, ourRequestBytes, ourReplyBytes, out);
#ifdef SNPXBENCH_HAVE_MODBUS
    if (name == "floor-modbus")
        return runFloor("floor-modbus", n, modbusRequestBytes, modbusReplyBytes(words), out);
    if (name == "modbus")
        return runModbus("modbus", n, words, out);
#endif
    return false;
}

bool available(const std::string &name)
{
#ifndef SNPXBENCH_HAVE_MODBUS
    if (name == "modbus" || name == "floor-modbus")
        return false;
#endif
    (void)name;
    return true;
}

int compare(const DriverApi &api, int rounds, int n, const QString &only)
{
    std::printf("# %d interleaved rounds of %d transactions per kind; per transaction, median of the rounds\n",
                rounds, n);
    for (const Kind &k : kinds)
        std::printf("#   %-13s %s%s\n", k.name, k.what, available(k.name) ? "" : " (not built: no libmodbus-dev)");
    std::map<std::string, std::vector<double>> cpu, wall, reads, writes;
    std::map<std::string, std::vector<double>> ratio;   // per round, the same round's figures
    // The fixed seed repeats the same sequence of orders from run to run, which keeps two runs
    // comparable.
    std::mt19937 shuffle(1);
    std::vector<std::string> order;
    for (const Kind &k : kinds)
        if (available(k.name) && (only.isEmpty() || only == QLatin1String(k.name)))
            order.push_back(k.name);
    bool allGood = true;
    for (int r = 0; r < rounds; ++r) {
        // A new order each round, so that no kind always follows the same one.
        std::shuffle(order.begin(), order.end(), shuffle);
        std::map<std::string, Span> round;
        for (const std::string &name : order) {
            Span s;
            // A failed kind adds no sample for this round and the others go on; the failure shows
            // in the exit code.
            if (!runKind(api, name, n, &s)) {
                std::fprintf(stderr, "linebench: %s failed in round %d\n", name.c_str(), r + 1);
                allGood = false;
                continue;
            }
            round[name] = s;
            cpu[name].push_back(s.cpuUs / s.transactions);
            wall[name].push_back(s.wallUs / s.transactions);
            reads[name].push_back(double(s.readCalls) / s.transactions);
            writes[name].push_back(double(s.writeCalls) / s.transactions);
            std::printf("round %d  %-13s cpu %9.2f us  wall %9.2f us  read() %5.2f  write() %5.2f\n", r + 1,
                        name.c_str(), s.cpuUs / s.transactions, s.wallUs / s.transactions,
                        double(s.readCalls) / s.transactions, double(s.writeCalls) / s.transactions);
        }
        // Compares two kinds within one round, so that a slow spell of the machine tends to affect
        // both sides. CPU times of 20 against 10 us and then 44 against 20 us give 2.0 and 2.2,
        // and the table shows 2.1. A pair is skipped if either kind failed or was not selected.
        auto per = [&](const std::string &a, const std::string &b) {
            if (!round.count(a) || !round.count(b))
                return;
            const Span &x = round[a];
            const Span &y = round[b];
            char label[80];
            // The label is the key under which the rounds are collected as well as the printed
            // text, so it must come out the same in each round.
            std::snprintf(label, sizeof label, "%-12s / %-12s cpu ", a.c_str(), b.c_str());
            ratio[label].push_back((x.cpuUs / x.transactions) / (y.cpuUs / y.transactions));
            std::snprintf(label, sizeof label, "%-12s / %-12s wall", a.c_str(), b.c_str());
            ratio[label].push_back((x.wallUs / x.transactions) / (y.wallUs / y.transactions));
        };
        for (const char *ours : {"driver-raw", "host-line", "host-session"}) {
            per(ours, "modbus");
            per(ours, "floor-ours");
        }
        per("modbus", "floor-modbus");
    }
    // read() and write() calls of the master's thread come from the kernel's own
    // per-thread counts, so they are those of the timed runs.
    std::printf("\n%-14s %12s %12s %10s %10s\n", "kind", "cpu us/tx", "wall us/tx", "read()/tx", "write()/tx");
    // Undoes the last shuffle, so the table's rows have the same order in each run.
    std::sort(order.begin(), order.end());
    for (const std::string &name : order)
        std::printf("%-14s %12.2f %12.2f %10.2f %10.2f\n", name.c_str(), median(cpu[name]), median(wall[name]),
                    median(reads[name]), median(writes[name]));
    std::printf("\nratios (median over rounds of the same round's figures)\n");
    for (const auto &[what, values] : ratio)
        std::printf("  %-34s %8.2f\n", what.c_str(), median(values));
    return allGood ? 0 : 1;
}

// 200 variables spread over %R, %AI, %M, %I and %Q, one to four elements each.
QVector<AreaRange> scatteredScreen()
{
    // %R is listed twice and so is drawn about two times in six, the other areas once in six.
    const int areas[] = {MemR, MemR, MemAI, MemM, MemI, MemQ};
    std::mt19937 random(200);
    QVector<AreaRange> reads;
    for (int i = 0; i < 200; ++i) {
        const int memType = areas[random() % 6];
        // Starts at 1 to 2000 and takes 1 to 4 elements. The braces fix the evaluation from left
        // to right, so the start is drawn before the count; with the fixed seed the screen is the
        // same in each run.
        reads.append(AreaRange{memType, 1 + int(random() % 2000), 1 + int(random() % 4)});
    }
    return reads;
}

// `onlyScreen` and `onlyBaud` pick one run when set (empty, 0: all of them).
int pacing(const DriverApi &api, int cycles, const QString &onlyScreen, int onlyBaud)
{
    // The screen of scripts/demo, and the one block of the end-to-end comparison.
    const QVector<AreaRange> demo{{MemR, 1, 8}, {MemM, 1, 16}, {MemAI, 1, 4}, {MemQ, 1, 8}};
    const QVector<AreaRange> oneBlock{{MemR, 1, words}};
    const QVector<AreaRange> scattered = scatteredScreen();
    struct Screen {
        const char *name;
        const QVector<AreaRange> *reads;
        int cycles19200;
    };
    // The scattered screen's cycle is some seconds long at 19200 baud.
    const Screen screens[] = {{"demo", &demo, cycles},
                              {"one-block", &oneBlock, 3 * cycles},
                              {"scattered-200", &scattered, std::max(2, cycles / 10)}};
    // Excess: what an exchange takes beyond its bytes' line time.
    std::printf("%-14s %7s %7s %7s %10s %10s %12s %12s %14s\n", "screen", "baud", "blocks", "cycles", "cycle ms",
                "line ms", "utilisation", "excess us/ex", "host cpu us/ex");
    bool allGood = true;
    for (const Screen &s : screens) {
        if (!onlyScreen.isEmpty() && onlyScreen != QLatin1String(s.name))
            continue;
        for (int baud : {19200, 115200}) {
            if (onlyBaud != 0 && baud != onlyBaud)
                continue;
            PacedFigures f;
            // The faster line is given three times the cycles. With the default of 20 that makes
            // 20 and 60 for demo, 60 and 180 for one-block, 2 and 6 for scattered-200.
            const int c = baud == 19200 ? s.cycles19200 : 3 * s.cycles19200;
            // A failed run still gets its row, with zeros for what was not measured, and turns the
            // exit code to 1.
            const bool ok = runPaced(api, *s.reads, baud, c, &f);
            allGood &= ok;
            // A cycle of 12 ms with 10 ms of line time and 4 exchanges leaves 2 ms, or 500 us per
            // exchange.
            const double excessUs = f.exchanges > 0 ? 1000.0 * (f.cycleMs - f.lineMs) / f.exchanges : 0.0;
            std::printf("%-14s %7d %7d %7llu %10.2f %10.2f %11.1f%% %12.1f %14.1f%s\n", s.name, baud, f.blocks,
                        static_cast<unsigned long long>(f.cycles), f.cycleMs, f.lineMs,
                        f.cycleMs > 0 ? 100.0 * f.lineMs / f.cycleMs : 0.0, excessUs, f.hostCpuUs,
                        ok ? "" : "  (retries or failures)");
        }
    }
    return allGood ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.size() > 1 ? args.at(1) : QString();
    if (mode != QLatin1String("compare") && mode != QLatin1String("pacing")) {
        std::fputs("usage: linebench compare [--rounds R] [--n N] [--only KIND]"
                   " | pacing [--cycles C] [--screen NAME] [--baud B]\n", stderr);
        return 2;
    }
    // Lives until main returns, because the functions called below work through the api it hands
    // out.
    DriverLibrary library;
    QString error;
    if (!library.load(DriverLibrary::defaultPath(), &error)) {
        std::fprintf(stderr, "linebench: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // Line buffering makes each row appear as soon as it is finished, even through a pipe. It has
    // to be set before the first output to stdout.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (mode == QLatin1String("compare"))
    {
        // --only KIND runs one kind, e.g. under a profiler.
        const int at = args.indexOf(QStringLiteral("--only"));
        const QString only = at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
        return compare(library.api(), intOption(args, "--rounds", 5), intOption(args, "--n", 1000), only);
    }
    const int at = args.indexOf(QStringLiteral("--screen"));
    const QString screen = at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    // A fallback of 0 stands for no choice, so without --baud both speeds are run.
    return pacing(library.api(), intOption(args, "--cycles", 20), screen, intOption(args, "--baud", 0));
}
