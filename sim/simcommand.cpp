/*
 * Runs one simulator session from command-line text to exit code. The options are parsed and
 * checked before anything is opened; then presets fill the memory, the server is opened,
 * configured and started, and the calling thread sleeps in a loop until a signal or the time limit
 * ends it. The signal handler and that loop share a single flag. Bad input and a failure to open
 * or start return 2; help and a finished run return 0.
 */
#include "simcommand.h"

#include "areaaddress.h"
#include "faultlist.h"
#include "plcsimulator.h"
#include "simserver.h"

#include <QtCore/QCommandLineParser>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// A handler may interrupt the program at any point, and this type can be written in one step;
// volatile makes the waiting loop read it afresh.
volatile std::sig_atomic_t stopRequested = 0;

// Does nothing but set the flag, since little else is allowed in a signal handler. The waiting
// loop does the actual stopping.
extern "C" void onStopSignal(int) { stopRequested = 1; }

// SIGINT and SIGTERM end the run cleanly; the previous handlers come back afterwards.
class StopSignals {
public:
    StopSignals()
    {
        // Clears what an earlier run in the same process left behind. It has to come before the
        // handlers are installed, or a signal arriving in between would be wiped out.
        stopRequested = 0;
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt);
        sigaction(SIGTERM, &action, &oldTerm);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
    }
    // A copy would put the old handlers back twice, the first time while the run is still going.
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    struct sigaction oldInt = {};
    struct sigaction oldTerm = {};
};

void printLine(std::FILE *stream, const QString &text)
{
    // The text is an argument and not the format, so a percent sign in it, as in %R1, prints as it
    // is.
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    // Output to a pipe is buffered in blocks; without the flush a program waiting for the pty line
    // would not see it while the simulator runs.
    std::fflush(stream);
}

int badInput(const QString &message)
{
    printLine(stderr, QStringLiteral("snpx sim: %1").arg(message));
    return 2;
}

const char usage[] =
    "Usage: snpx sim (--pty | --port DEVICE) [options]\n"
    "Simulates a PLC on a serial line: answers the driver's requests from its own memory.\n"
    "\n"
    "  --pty                    open a pseudo-terminal; its slave path is printed first ('pty: PATH')\n"
    "  --port DEVICE            serve on a serial port\n"
    "  --baud N                 line speed and reply pacing (default 19200)\n"
    "  --parity none|even|odd   (default odd)\n"
    "  --data-bits 5..8         (default 8)\n"
    "  --stop-bits 1|2          (default 1)\n"
    "  --sum-framing            requests come in byte-sum framing\n"
    "  --faults LIST            e.g. drop=0.1,corrupt=0.05,truncate=0,append=0,delay=0,reject-attach=0\n"
    "  --delay-ms N             how long a delayed reply is held back (default 2000)\n"
    "  --seed N                 seed of the fault choices (default 1)\n"
    "  --preset AREA=VALUES     e.g. %R1=5, %R1=1,2,3, %Q3=1 (repeatable)\n"
    "  --ramp AREA[:COUNT]      a word counts up, a bit toggles (repeatable)\n"
    "  --ramp-interval MS       ramp tick (default 500)\n"
    "  --duration SECONDS       stop after this long (default: until SIGINT or SIGTERM)\n"
    "  --stats                  print the counters at the end\n"
    "  -h, --help               this text\n";

// Both bounds are inclusive, and *out is written only on success. Empty text and trailing
// characters, as in 8x, fail in toInt.
bool parseInt(const QString &text, int low, int high, int *out)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high)
        return false;
    *out = value;
    return true;
}

} // namespace

int runSimCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Makes -pty mean the same as --pty instead of the three short options p, t and y.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption pty(QStringLiteral("pty"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("device"));
    // Defaults are given as text, so they pass through the same parsing and range checks as typed
    // values.
    const QCommandLineOption baud(QStringLiteral("baud"), QString(), QStringLiteral("n"), QStringLiteral("19200"));
    const QCommandLineOption parity(QStringLiteral("parity"), QString(), QStringLiteral("p"), QStringLiteral("odd"));
    const QCommandLineOption dataBits(QStringLiteral("data-bits"), QString(), QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption stopBits(QStringLiteral("stop-bits"), QString(), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption sumFraming(QStringLiteral("sum-framing"));
    const QCommandLineOption faults(QStringLiteral("faults"), QString(), QStringLiteral("list"));
    const QCommandLineOption delayMs(QStringLiteral("delay-ms"), QString(), QStringLiteral("ms"), QStringLiteral("2000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QString(), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption preset(QStringLiteral("preset"), QString(), QStringLiteral("assignment"));
    const QCommandLineOption ramp(QStringLiteral("ramp"), QString(), QStringLiteral("area"));
    const QCommandLineOption rampInterval(QStringLiteral("ramp-interval"), QString(), QStringLiteral("ms"), QStringLiteral("500"));
    const QCommandLineOption duration(QStringLiteral("duration"), QString(), QStringLiteral("seconds"));
    const QCommandLineOption stats(QStringLiteral("stats"));
    parser.addOptions({help, pty, port, baud, parity, dataBits, stopBits, sumFraming, faults, delayMs,
                       seed, preset, ramp, rampInterval, duration, stats});

    QStringList args = arguments;
    if (args.isEmpty())
        args.append(QStringLiteral("sim"));
    if (!parser.parse(args))
        return badInput(parser.errorText());
    // Checked before the rules below, so help works without a device; an unknown option beside it
    // is still an error.
    if (parser.isSet(help)) {
        std::fputs(usage, stdout);
        std::fflush(stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return badInput(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    // The two are equal both when neither is given and when both are, so one test covers both
    // mistakes.
    if (parser.isSet(pty) == parser.isSet(port))
        return badInput(QStringLiteral("give exactly one of --pty and --port DEVICE"));

    LineSettings line;
    if (!parseInt(parser.value(baud), 50, 4000000, &line.baud))
        return badInput(QStringLiteral("bad baud rate '%1'").arg(parser.value(baud)));
    // Lower case is used for the comparison, so Odd is accepted; the error message quotes the text
    // as typed.
    const QString parityText = parser.value(parity).toLower();
    if (parityText == QLatin1String("none"))
        line.parity = 'N';
    else if (parityText == QLatin1String("even"))
        line.parity = 'E';
    else if (parityText == QLatin1String("odd"))
        line.parity = 'O';
    else
        return badInput(QStringLiteral("bad parity '%1' (none, even or odd)").arg(parser.value(parity)));
    if (!parseInt(parser.value(dataBits), 5, 8, &line.dataBits))
        return badInput(QStringLiteral("bad data bits '%1' (5 to 8)").arg(parser.value(dataBits)));
    if (!parseInt(parser.value(stopBits), 1, 2, &line.stopBits))
        return badInput(QStringLiteral("bad stop bits '%1' (1 or 2)").arg(parser.value(stopBits)));

    SimOptions options;
    options.sumFraming = parser.isSet(sumFraming);
    QString error;
    // Repeated lists work on the same rates in order: 0.1 followed by drop=0 leaves every kind but
    // drop at 0.1.
    for (const QString &list : parser.values(faults))
        if (!parseFaultList(list, &options.faults, &error))
            return badInput(error);
    bool ok = false;
    // Not parseInt, because a seed may use the full unsigned 32-bit range, beyond what an int
    // holds.
    options.seed = parser.value(seed).toUInt(&ok, 10);
    if (!ok)
        return badInput(QStringLiteral("bad seed '%1'").arg(parser.value(seed)));
    int delay = 0;
    if (!parseInt(parser.value(delayMs), 0, 3600000, &delay))
        return badInput(QStringLiteral("bad delay '%1' (milliseconds)").arg(parser.value(delayMs)));
    int tickMs = 0;
    if (!parseInt(parser.value(rampInterval), 1, 3600000, &tickMs))
        return badInput(QStringLiteral("bad ramp interval '%1' (milliseconds)").arg(parser.value(rampInterval)));
    // A negative value means no time limit; the waiting loop tests for it.
    double seconds = -1;
    if (parser.isSet(duration)) {
        seconds = parser.value(duration).toDouble(&ok);
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        if (!ok || !(seconds > 0 && seconds < 1e7))
            return badInput(QStringLiteral("bad duration '%1' (seconds)").arg(parser.value(duration)));
    }

    QVector<AreaAssignment> presets;
    for (const QString &text : parser.values(preset)) {
        AreaAssignment assignment;
        if (!parseAreaAssignment(text, &assignment, &error))
            return badInput(error);
        presets.append(assignment);
    }
    QVector<Ramp> ramps;
    for (const QString &text : parser.values(ramp)) {
        AreaRange range;
        if (!parseAreaRange(text, &range, &error))
            return badInput(error);
        // Area addresses count from 1 and memory indices from 0: address 1 with count 3 gives
        // indices 0, 1 and 2. Each becomes a ramp of its own.
        for (int i = 0; i < range.count; ++i)
            ramps.append(Ramp{range.memType, range.address - 1 + i});
    }

    PlcSimulator simulator(options);
    // Applied in the order given, so a later preset wins where two overlap. Values that run past
    // the end of an area are dropped by the memory.
    for (const AreaAssignment &assignment : presets) {
        for (int i = 0; i < assignment.values.size(); ++i) {
            const int index = assignment.address - 1 + i;
            // In a bit area any value but 0 sets the bit.
            if (isBitArea(assignment.memType))
                simulator.memory().setBit(assignment.memType, index, assignment.values[i] != 0);
            else
                simulator.memory().setWord(assignment.memType, index, assignment.values[i]);
        }
    }

    // The server works on the simulator through a pointer, so the simulator is declared first and
    // destroyed last.
    SimServer server(&simulator);
    QString slavePath;
    // Whichever branch runs, the condition is true on failure, with the reason in error. A
    // pseudo-terminal takes no line settings here; its speed matters only through the pacing set
    // next.
    if (parser.isSet(pty) ? !server.openPty(&slavePath, &error)
                          : !server.openPort(parser.value(port), line, &error))
        return badInput(error);
    // These settings go in before start, so they hold from the first request on.
    server.setPacingBaud(line.baud);
    server.setDelayMs(delay);
    server.setRamps(ramps, tickMs);

    // Installed before start, so a signal during start-up is seen by the loop below instead of
    // killing the process. The destructor restores the old handlers on the early return as well.
    StopSignals signalGuard;
    if (!server.start(&error))
        return badInput(error);
    // Printed once the server runs, so whoever reads the path can talk to it at once. The status
    // line goes to stderr and keeps stdout for the path and the counters.
    if (parser.isSet(pty))
        printLine(stdout, QStringLiteral("pty: %1").arg(slavePath));
    printLine(stderr, QStringLiteral("snpx sim: serving on %1 at %2 baud%3")
                          .arg(parser.isSet(pty) ? slavePath : parser.value(port))
                          .arg(line.baud)
                          .arg(options.sumFraming ? QStringLiteral(", byte-sum framing") : QString()));

    // The steady clock does not jump when the system time is changed, so the duration holds.
    const auto begin = std::chrono::steady_clock::now();
    while (!stopRequested) {
        if (seconds > 0) {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
            if (elapsed.count() >= seconds)
                break;
        }
        // This thread only waits. The short sleep bounds how late a signal or the end of the
        // duration is noticed, to about 20 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    server.stop();

    if (parser.isSet(stats)) {
        // Taken after the stop and as one locked copy, so the numbers belong together. A dropped
        // reply counts as a request and a fault but not as a reply: 10 requests with 2 drops show
        // 8 replies.
        const SimStats s = simulator.stats();
        printLine(stdout, QStringLiteral("requests %1, replies %2, bad requests %3, attaches %4, reads %5, writes %6, faults %7")
                              .arg(s.requests).arg(s.replies).arg(s.badRequests).arg(s.attaches)
                              .arg(s.reads).arg(s.writes).arg(s.faults));
    }
    return 0;
}
