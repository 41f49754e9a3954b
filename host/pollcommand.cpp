/*
 * Polls a PLC line, or a simulated one on a pseudo-terminal, and shows the values after completed
 * read cycles. readRequest() turns the options into one PollRequest, and startSimulator() may then
 * fill in its device name, so this has to happen before the HostSession copies the options. The
 * session polls on its own thread while showCycles() waits here for new cycles and prints them. A
 * cycle limit, a signal, a time limit or a line failure ends the loop, after which the session is
 * stopped and finish() prints the figures.
 */
#include "pollcommand.h"

#include "commandline.h"
#include "driverlibrary.h"
#include "embeddedsim.h"
#include "faultlist.h"
#include "hostsession.h"
#include "valuetable.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QElapsedTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const QString command = QStringLiteral("poll");

// Written by the signal handler and polled by showCycles(); this is the type the C standard lets a
// handler store to.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onSignal(int) { interrupted = 1; }

// Everything one run needs, filled by readRequest(). startSimulator() later changes one thing, the
// device of the session's line.
struct PollRequest {
    SessionOptions session;
    QVector<AreaRange> reads;
    QVector<AreaAssignment> writes;
    bool simulate = true;
    bool simPaced = true;      // --no-pacing: the simulator replies at once
    quint64 cycles = 0;        // 0: until a signal
    qint64 seconds = 0;        // 0: no time limit
    bool json = false;
    SimOptions sim;
    QString library;
};

void addOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QStringLiteral(
        "Polls PLC variables through the driver and shows them at every completed read cycle.\n"
        "Without --port it runs the built-in simulated PLC on a pseudo-terminal.\n"
        "Without --read or --write it polls %R1:8."));
    parser->addHelpOption();
    parser->addOption({QStringLiteral("port"), QStringLiteral("Serial device of the PLC line."), QStringLiteral("device")});
    parser->addOption({QStringLiteral("simulate"), QStringLiteral("Poll the built-in simulated PLC (the default).")});
    addReadOptions(parser);
    parser->addOption({QStringLiteral("write"),
                       QStringLiteral("Value to write at the start, e.g. %R5=0x1234, %Q3=1, %R5=1,2,3 (repeatable)."),
                       QStringLiteral("assignment")});
    addLinkOptions(parser);
    parser->addOption({QStringLiteral("interval"),
                       QStringLiteral("Pause in ms after each completed read cycle (default 0)."), QStringLiteral("ms")});
    parser->addOption({QStringLiteral("cycles"),
                       QStringLiteral("Stop after this many completed read cycles (default: at SIGINT or SIGTERM)."),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("seconds"),
                       QStringLiteral("Stop after this many seconds, whatever the cycles (default: no limit)."),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("trace"), QStringLiteral("Show every frame in hex with direction and time on stderr.")});
    parser->addOption({QStringLiteral("json"), QStringLiteral("One JSON object per completed read cycle on stdout.")});
    addLineOptions(parser);
    parser->addOption({QStringLiteral("faults"),
                       QStringLiteral("Simulator faults: a rate for every kind, or e.g. drop=0.1,corrupt=0.05 "
                                      "(kinds drop, corrupt, truncate, append, delay, reject-attach)."),
                       QStringLiteral("rates")});
    parser->addOption({QStringLiteral("seed"), QStringLiteral("Seed of the simulator's fault choices (default 1)."),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("no-pacing"), QStringLiteral("The simulator replies at once, not at the line's speed.")});
}

// Checks the options and fills the request, stopping at the first problem with *error set.
// Combinations that make no sense are refused first, before any value is parsed.
bool readRequest(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    if (parser.isSet(QStringLiteral("port")) && parser.isSet(QStringLiteral("simulate"))) {
        *error = QStringLiteral("--port and --simulate exclude each other");
        return false;
    }
    // The simulator is the default, so --simulate changes nothing here and only --port turns it
    // off.
    request->simulate = !parser.isSet(QStringLiteral("port"));
    // Empty for the simulator, whose pseudo-terminal path is put here once it has started.
    request->session.line.device = parser.value(QStringLiteral("port"));
    if (!request->simulate && request->session.line.device.isEmpty()) {
        *error = QStringLiteral("--port needs a device");
        return false;
    }
    // Simulator options are refused with a real device instead of being silently ignored.
    if (!request->simulate && (parser.isSet(QStringLiteral("faults")) || parser.isSet(QStringLiteral("seed")))) {
        *error = QStringLiteral("--faults and --seed apply only to the simulator");
        return false;
    }
    request->simPaced = !parser.isSet(QStringLiteral("no-pacing"));
    if (!request->simulate && !request->simPaced) {
        *error = QStringLiteral("--no-pacing applies only to the simulator");
        return false;
    }
    if (!readLinkOptions(parser, &request->session, error) || !readReadOptions(parser, &request->reads, error))
        return false;
    // Writes keep their order on the command line, and a repeated address is queued again, not
    // merged.
    for (const QString &text : parser.values(QStringLiteral("write"))) {
        AreaAssignment write;
        if (!parseAreaAssignment(text.trimmed(), &write, error)) {
            *error = withInput(QStringLiteral("--write"), text, *error);
            return false;
        }
        request->writes.append(write);
    }
    // With --write alone the read list stays empty on purpose: the writes are sent and no table is
    // shown.
    if (request->reads.isEmpty() && request->writes.isEmpty()) {
        // Something to show when nothing was asked for.
        AreaRange fallback;
        parseAreaRange(QStringLiteral("%R1:8"), &fallback, error);
        request->reads.append(fallback);
    }
    qint64 number = 0;
    if (!readNumber(parser, QStringLiteral("interval"), 0, 3600000, &number, error))
        return false;
    request->session.intervalMs = static_cast<int>(number);
    // The starting 0 lies outside the option's range, so it can only mean that no limit was given.
    number = 0;
    if (!readNumber(parser, QStringLiteral("cycles"), 1, 1000000000, &number, error))
        return false;
    request->cycles = static_cast<quint64>(number);
    // The session enforces this limit itself, on its communication thread, so it does not run on
    // while the screen side is still printing.
    request->session.maxCycles = request->cycles;
    if (!readNumber(parser, QStringLiteral("seconds"), 1, 31536000, &request->seconds, error))
        return false;
    number = 1;
    if (!readNumber(parser, QStringLiteral("seed"), 0, 0xFFFFFFFFLL, &number, error))
        return false;
    request->sim.seed = static_cast<quint32>(number);
    if (parser.isSet(QStringLiteral("faults"))
        && !parseFaultList(parser.value(QStringLiteral("faults")), &request->sim.faults, error))
        return false;
    // The simulator has to use the same framing as the host. This copy relies on the link options
    // having been read above.
    request->sim.sumFraming = request->session.sumFraming;
    request->session.trace = parser.isSet(QStringLiteral("trace"));
    request->json = parser.isSet(QStringLiteral("json"));
    request->library = libraryPath(parser);
    return true;
}

// Redraws the table in place on a terminal; elsewhere prints each cycle.
class TablePrinter {
public:
    TablePrinter() : terminal(isatty(STDOUT_FILENO) == 1) {}
    // On a terminal the earlier table is overwritten: the cursor goes up by the number of lines
    // last printed and everything below is erased. After a table of 9 lines the prefix is ESC[9A
    // ESC[J. The first table has nothing to erase, and output to a file or pipe gets no escape
    // codes.
    void show(const QStringList &lines)
    {
        QString text;
        if (terminal && shown > 0)
            text += QStringLiteral("\x1b[%1A\x1b[J").arg(shown);
        text += lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        std::fputs(text.toLocal8Bit().constData(), stdout);
        // Flushed so that a reader on a pipe sees each cycle when it completes, not when the
        // buffer fills.
        std::fflush(stdout);
        // Remembered for the next call, because the number of lines to go back is that of the old
        // table, not the new one.
        shown = lines.size();
    }

private:
    bool terminal;
    int shown = 0;
};

// Prints one cycle as a JSON line or as a table. Values and figures are fetched here, while the
// session may already be polling on, so the retry count can include exchanges later than `cycle`.
void showCycle(const PollRequest &request, const HostSession &session, quint64 cycle, TablePrinter *printer)
{
    QVector<QVector<quint16>> values;
    // One entry per range, in the order of request.reads, so that both formatters can match values
    // to ranges by index.
    for (const AreaRange &r : request.reads)
        values.append(session.readValues(r));
    const SessionStats s = session.stats();
    if (request.json) {
        const QByteArray line = formatValueJson(cycle, s.lastCycleMs, request.reads, values);
        std::fprintf(stdout, "%s\n", line.constData());
        std::fflush(stdout);
        return;
    }
    QStringList lines;
    lines << QStringLiteral("cycle %1   %2 ms (line %3 ms)   retries %4   give-ups %5")
                 .arg(cycle).arg(s.lastCycleMs, 0, 'f', 1).arg(s.lastCycleLineMs, 0, 'f', 1)
                 .arg(s.retries).arg(s.giveUps());
    lines << formatValueTable(request.reads, values);
    printer->show(lines);
}

// SIGINT and SIGTERM share one handler, which stays installed, so a second signal merely sets the
// flag again.
void installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Starts the built-in simulated PLC when asked for and points the line at it.
bool startSimulator(PollRequest *request, std::unique_ptr<EmbeddedSimulator> *sim, QString *error)
{
    // With a real device *sim stays null, which is how pollLine() later knows there is nothing to
    // stop.
    if (!request->simulate)
        return true;
    // Replies at the line's pace make the cycle figures meaningful; a
    // delayed reply comes well after the host has given up waiting.
    *sim = std::make_unique<EmbeddedSimulator>(request->sim, request->session.line.settings,
                                               2 * request->session.replyTimeoutMs + 100);
    (*sim)->setPaced(request->simPaced);
    if ((*sim)->start(&request->session.line.device, error))
        return true;
    *error = QStringLiteral("cannot start the simulator: %1").arg(*error);
    return false;
}

// Hands the plan and the writes to the driver; false, with *error, when it refuses a write.
bool prepareSession(HostSession *session, const PollRequest &request, QString *error)
{
    // The driver needs the link record before it is given a plan or a write.
    session->configure();
    session->setReadList(request.reads);
    for (const AreaAssignment &write : request.writes) {
        // Nothing has been sent yet at this point, so a refused write ends the command before the
        // port is opened.
        if (session->queueWrite(write) == 0) {
            *error = QStringLiteral("the driver refused the write to %1%2").arg(areaName(write.memType)).arg(write.address);
            return false;
        }
    }
    return true;
}

// Shows each completed cycle until the session stops, a signal comes or --seconds pass.
void showCycles(const PollRequest &request, const HostSession &session)
{
    TablePrinter printer;
    quint64 seen = 0;
    QElapsedTimer clock;
    clock.start();
    // The wait below lasts at most 200 ms, so a signal or the end of --seconds is noticed about
    // that soon even when no cycle completes.
    while (!interrupted && (request.seconds == 0 || clock.elapsed() < request.seconds * 1000)) {
        // Sampled before the wait, so that after the session stops there is still one pass that
        // shows its last cycle. Testing it after the wait could drop a cycle completed just before
        // the end.
        const bool wasRunning = session.isRunning();
        const quint64 now = session.waitForCycle(seen, 200);
        // Several cycles may complete during one print. When `seen` is 3 and the count is now 5,
        // only cycle 5 is shown.
        if (now > seen && !request.reads.isEmpty())
            showCycle(request, session, now, &printer);
        seen = now;
        if (!wasRunning)
            break;
    }
}

// The figures, then the exit status: 1 when the line failed while polling.
int finish(const PollRequest &request, const HostSession &session)
{
    // With --json the figures go to stderr, which leaves nothing but JSON objects on stdout.
    FILE *out = request.json ? stderr : stdout;
    for (const QString &line : formatFigures(session.stats(), request.session.line.settings))
        std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
    std::fflush(out);
    // Set only when the line failed while polling; reaching a limit or a signal leaves it empty
    // and gives status 0.
    const QString fatal = session.fatalError();
    if (fatal.isEmpty())
        return 0;
    std::fprintf(stderr, "snpx poll: %s\n", fatal.toLocal8Bit().constData());
    return 1;
}

int pollLine(const QCommandLineParser &parser)
{
    QString error;
    PollRequest request;
    if (!readRequest(parser, &request, &error))
        return reportBadInput(command, error);
    // Declared before the session and therefore destroyed after it: the session's destructor still
    // calls into the driver.
    DriverLibrary library;
    if (!library.load(request.library, &error))
        return reportBadInput(command, error);
    std::unique_ptr<EmbeddedSimulator> sim;
    if (!startSimulator(&request, &sim, &error))
        return reportBadInput(command, error);
    // The session keeps its own copy of the options, so the simulator's device path must be in the
    // request by now.
    HostSession session(library.api(), request.session);
    if (!prepareSession(&session, request, &error))
        return reportBadInput(command, error);
    // Installed before the port opens, so a signal during start() is remembered and showCycles()
    // then ends without waiting.
    installSignalHandlers();
    if (!session.start(&error))
        return reportBadInput(command, error);
    // The session stops by itself after --cycles; a signal or --seconds stops it sooner.
    showCycles(request, session);
    // The session ends first and the simulator second, so the exchange in flight still has a
    // partner that can answer. It also settles the figures that finish() prints.
    session.stop();
    if (sim)
        sim->stop();
    return finish(request, session);
}

} // namespace

int runPollCommand(const QStringList &arguments) { return runCommand(arguments, command, addOptions, pollLine); }
