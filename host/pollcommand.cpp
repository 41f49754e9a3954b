#include "pollcommand.h"

#include "commandline.h"
#include "driverlibrary.h"
#include "embeddedsim.h"
#include "exchangetrace.h"
#include "faultlist.h"
#include "hostsession.h"
#include "linkstatus.h"
#include "pollcycle.h"
#include "replytimeout.h"
#include "valuetable.h"
#include "variablecsv.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QElapsedTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const QString command = QStringLiteral("poll");

// How often the screen side looks at the session, the signals and the clock.
constexpr int screenTickMs = 50;
constexpr int maxStation = 255;   // one byte in a byte-sum frame

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onSignal(int signal)
{
    if (interrupted) {
        // The second one: go at once, the way the signal would have ended us.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    interrupted = 1;
}

struct PollRequest {
    SessionOptions session;
    QVector<AreaRange> reads;
    QVector<AreaAssignment> writes;
    QStringList writeTexts;    // as given, for the outcome lines
    bool simulate = true;
    quint64 cycles = 0;        // 0: until a signal
    qint64 seconds = 0;        // 0: no time limit
    bool json = false;
    DisplayFormat display;
    QString logPath;
    LogFormat logFormat = LogFormat::Csv;
    SimOptions sim;
    QString library;
};

void addOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QStringLiteral(
        "Polls PLC variables through the driver and shows them at every completed read cycle.\n"
        "Without --port it runs the built-in simulated PLC on a pseudo-terminal.\n"
        "Without --read, --csv or --write it polls %R1:8.\n"
        "Exit status: 0 when the run ended with the link up and every write delivered;\n"
        "1 when the port failed, no good reply came or a write was not delivered; 2 for bad input."));
    parser->addHelpOption();
    addVersionOption(parser);
    parser->addOption({QStringLiteral("port"), QStringLiteral("Serial device of the PLC line."), QStringLiteral("device")});
    parser->addOption({QStringLiteral("simulate"), QStringLiteral("Poll the built-in simulated PLC (the default).")});
    addReadOptions(parser);
    parser->addOption({QStringLiteral("csv"),
                       QStringLiteral("File of variables to poll, one 'area,address,count' a line (as for plan)."),
                       QStringLiteral("file")});
    parser->addOption({QStringLiteral("write"),
                       QStringLiteral("Value to write at the start, e.g. %R5=0x1234, %Q3=1, %R5=1,2,3 (repeatable)."),
                       QStringLiteral("assignment")});
    parser->addOption({QStringLiteral("station"),
                       QStringLiteral("Station of the PLC, 0..255 (default 1); byte-sum frames carry it."),
                       QStringLiteral("n")});
    addLinkOptions(parser);
    addRetryOptions(parser);
    parser->addOption({QStringLiteral("interval"),
                       QStringLiteral("Period of a read cycle in ms: the next starts this long after the last began "
                                      "(default 0: at once)."),
                       QStringLiteral("ms")});
    parser->addOption({QStringLiteral("cycles"),
                       QStringLiteral("Stop after this many completed read cycles, once every write has ended "
                                      "(default: at SIGINT or SIGTERM)."),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("once"), QStringLiteral("One read cycle, the writes' outcomes, then exit (--cycles 1).")});
    parser->addOption({QStringLiteral("seconds"),
                       QStringLiteral("Stop after this many seconds whatever is pending (default: no limit)."),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("trace"),
                       QStringLiteral("Show every frame (time, direction, what it is, hex, outcome) on stderr; "
                                      "the table is then printed, not redrawn.")});
    parser->addOption({QStringLiteral("trace-file"), QStringLiteral("Write the trace to this file instead."),
                       QStringLiteral("file")});
    parser->addOption({QStringLiteral("json"),
                       QStringLiteral("One JSON object per completed read cycle on stdout, with a timestamp.")});
    parser->addOption({QStringLiteral("display"),
                       QStringLiteral("Words as both (decimal and hex, the default), unsigned, signed, hex, "
                                      "or from word pairs int32, uint32, float."),
                       QStringLiteral("form")});
    parser->addOption({QStringLiteral("word-order"),
                       QStringLiteral("Word pairs: low-first (the default: the first word holds the low half) or "
                                      "high-first."),
                       QStringLiteral("order")});
    parser->addOption({QStringLiteral("log"),
                       QStringLiteral("Write each completed cycle to this file, with wall-clock time."),
                       QStringLiteral("file")});
    parser->addOption({QStringLiteral("log-format"), QStringLiteral("csv (the default) or json."),
                       QStringLiteral("format")});
    addLineOptions(parser);
    parser->addOption({QStringLiteral("faults"),
                       QStringLiteral("Simulator faults: a rate for every kind, or e.g. drop=0.1,corrupt=0.05 "
                                      "(kinds drop, corrupt, truncate, append, delay, reject-attach)."),
                       QStringLiteral("rates")});
    parser->addOption({QStringLiteral("seed"), QStringLiteral("Seed of the simulator's fault choices (default 1)."),
                       QStringLiteral("n")});
}

bool readLineChoice(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    if (parser.isSet(QStringLiteral("port")) && parser.isSet(QStringLiteral("simulate"))) {
        *error = QStringLiteral("--port and --simulate exclude each other");
        return false;
    }
    request->simulate = !parser.isSet(QStringLiteral("port"));
    request->session.line.device = parser.value(QStringLiteral("port"));
    if (!request->simulate && request->session.line.device.isEmpty()) {
        *error = QStringLiteral("--port needs a device");
        return false;
    }
    if (!request->simulate && (parser.isSet(QStringLiteral("faults")) || parser.isSet(QStringLiteral("seed")))) {
        *error = QStringLiteral("--faults and --seed apply only to the simulator");
        return false;
    }
    return true;
}

bool overlaps(const AreaAssignment &a, const AreaAssignment &b)
{
    return a.memType == b.memType && a.address < b.address + b.values.size() && b.address < a.address + a.values.size();
}

bool readWrites(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    for (const QString &text : parser.values(QStringLiteral("write"))) {
        AreaAssignment write;
        if (!parseAreaAssignment(text.trimmed(), &write, error)) {
            *error = withInput(QStringLiteral("--write"), text, *error);
            return false;
        }
        // Which of two writes to one element lands is up to the driver's queue: refuse the doubt.
        for (int i = 0; i < request->writes.size(); ++i) {
            if (overlaps(request->writes.at(i), write)) {
                *error = QStringLiteral("--write '%1' overlaps --write '%2'").arg(text.trimmed(), request->writeTexts.at(i));
                return false;
            }
        }
        request->writes.append(write);
        request->writeTexts.append(text.trimmed());
    }
    return true;
}

bool readVariables(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    if (!readReadOptions(parser, &request->reads, error))
        return false;
    if (parser.isSet(QStringLiteral("csv")) && !readVariableCsv(parser.value(QStringLiteral("csv")), &request->reads, error))
        return false;
    if (!readWrites(parser, request, error))
        return false;
    if (request->reads.isEmpty() && request->writes.isEmpty()) {
        // Something to show when nothing was asked for.
        AreaRange fallback;
        parseAreaRange(QStringLiteral("%R1:8"), &fallback, error);
        request->reads.append(fallback);
    }
    return true;
}

bool readLimits(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    qint64 number = 0;
    if (!readNumber(parser, QStringLiteral("interval"), 0, 3600000, &number, error))
        return false;
    request->session.intervalMs = static_cast<int>(number);
    if (parser.isSet(QStringLiteral("once")) && parser.isSet(QStringLiteral("cycles"))) {
        *error = QStringLiteral("--once and --cycles exclude each other");
        return false;
    }
    number = parser.isSet(QStringLiteral("once")) ? 1 : 0;
    if (!readNumber(parser, QStringLiteral("cycles"), 1, 1000000000, &number, error))
        return false;
    request->cycles = static_cast<quint64>(number);
    request->session.maxCycles = request->cycles;
    return readNumber(parser, QStringLiteral("seconds"), 1, 31536000, &request->seconds, error)
        && readInt(parser, QStringLiteral("station"), 0, maxStation, &request->session.defaultStation, error);
}

bool readSimulator(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    qint64 number = 1;
    if (!readNumber(parser, QStringLiteral("seed"), 0, 0xFFFFFFFFLL, &number, error))
        return false;
    request->sim.seed = static_cast<quint32>(number);
    if (parser.isSet(QStringLiteral("faults"))
        && !parseFaultList(parser.value(QStringLiteral("faults")), &request->sim.faults, error))
        return false;
    request->sim.sumFraming = request->session.sumFraming;
    return true;
}

bool readOutput(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    request->session.traceFile = parser.value(QStringLiteral("trace-file"));
    if (parser.isSet(QStringLiteral("trace-file")) && request->session.traceFile.isEmpty()) {
        *error = QStringLiteral("--trace-file needs a file name");
        return false;
    }
    request->session.trace = parser.isSet(QStringLiteral("trace")) || parser.isSet(QStringLiteral("trace-file"));
    request->json = parser.isSet(QStringLiteral("json"));
    if (parser.isSet(QStringLiteral("display"))
        && !parseValueDisplay(parser.value(QStringLiteral("display")), &request->display.display)) {
        *error = QStringLiteral("--display must be both, unsigned, signed, hex, int32, uint32 or float, not '%1'")
                     .arg(parser.value(QStringLiteral("display")));
        return false;
    }
    if (parser.isSet(QStringLiteral("word-order"))
        && !parseWordOrder(parser.value(QStringLiteral("word-order")), &request->display.order)) {
        *error = QStringLiteral("--word-order must be low-first or high-first, not '%1'")
                     .arg(parser.value(QStringLiteral("word-order")));
        return false;
    }
    if (request->display.isPaired()) {
        for (const AreaRange &r : request->reads) {
            if (!isBitArea(r.memType) && r.count % 2 != 0) {
                *error = QStringLiteral("--display %1 shows word pairs: %2 has an odd count of words")
                             .arg(parser.value(QStringLiteral("display")).trimmed(), rangeText(r));
                return false;
            }
        }
    }
    request->logPath = parser.value(QStringLiteral("log"));
    if (parser.isSet(QStringLiteral("log-format"))
        && !parseLogFormat(parser.value(QStringLiteral("log-format")), &request->logFormat)) {
        *error = QStringLiteral("--log-format must be csv or json, not '%1'").arg(parser.value(QStringLiteral("log-format")));
        return false;
    }
    if (parser.isSet(QStringLiteral("log")) && request->logPath.isEmpty()) {
        *error = QStringLiteral("--log needs a file name");
        return false;
    }
    return true;
}

bool readRequest(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    if (!readLineChoice(parser, request, error) || !readLinkOptions(parser, &request->session, error)
        || !readRetryOptions(parser, &request->session, error) || !readVariables(parser, request, error)
        || !readLimits(parser, request, error) || !readSimulator(parser, request, error)
        || !readOutput(parser, request, error))
        return false;
    request->library = libraryPath(parser);
    return true;
}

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
    if (!request->simulate)
        return true;
    // Replies at the line's pace make the cycle figures meaningful; a
    // delayed reply comes well after the host has given up waiting.
    *sim = std::make_unique<EmbeddedSimulator>(request->sim, request->session.line.settings,
                                               2 * longestReplyTimeoutMs(request->session) + 100);
    if ((*sim)->start(&request->session.line.device, error))
        return true;
    *error = QStringLiteral("cannot start the simulator: %1").arg(*error);
    return false;
}

// Hands the plan and the writes to the driver; false, with *error, when it does not queue all of a write.
bool prepareSession(HostSession *session, const PollRequest &request, QString *error)
{
    session->configure();
    session->setReadList(request.reads);
    int queued = 0;
    for (int i = 0; i < request.writes.size(); ++i) {
        const AreaAssignment &write = request.writes.at(i);
        const int pieces = writePieces(write.memType, write.values.size(), request.session.blockSize);
        const int size = session->queueWrite(write, request.writeTexts.at(i));
        if (size != queued + pieces) {
            *error = QStringLiteral("--write '%1': the driver queued %2 of its %3 requests")
                         .arg(request.writeTexts.at(i)).arg(std::max(size - queued, 0)).arg(pieces);
            return false;
        }
        queued = size;
    }
    return true;
}

// The screen side of a run: the status line, then a table (or JSON line, or log row) per cycle.
class PollScreen {
public:
    PollScreen(const PollRequest &r, const HostSession &s)
        : request(r), session(s),
          // A trace on the same terminal would be wiped: print each cycle below it instead.
          table(isatty(STDOUT_FILENO) == 1
                && !(r.session.trace && r.session.traceFile.isEmpty() && isatty(STDERR_FILENO) == 1)),
          status(isatty(STDERR_FILENO) == 1 && !(r.session.trace && r.session.traceFile.isEmpty()))
    {
    }

    bool openLog(QString *error)
    {
        return request.logPath.isEmpty() || log.open(request.logPath, request.logFormat, error);
    }

    // Until the session stops, a signal comes or --seconds pass; returns why the run ends.
    StopCause run()
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (interrupted)
                return StopCause::Signal;
            if (request.seconds > 0 && clock.elapsed() >= request.seconds * 1000)
                return StopCause::TimeLimit;
            const bool wasRunning = session.isRunning();
            update(session.waitForCycle(shown, screenTickMs));
            if (!wasRunning)
                return StopCause::Signal;   // stopped by itself: the cause is not used
        }
    }

    // After the stop: the last cycle if the screen had not caught up, or the last status.
    void finish()
    {
        const quint64 cycles = session.stats().readCycles;
        if (cycles > shown)
            showCycle(cycles);
        else if (shown == 0)
            status.finish(linkStatus(session.state(), session.stats()));
    }

private:
    void update(quint64 cycles)
    {
        if (cycles > shown && !request.reads.isEmpty()) {
            status.clear();
            showCycle(cycles);
        } else if (shown == 0) {
            status.show(linkStatus(session.state(), session.stats()));
        }
    }

    void showCycle(quint64 cycle)
    {
        shown = cycle;
        QVector<QVector<quint16>> values;
        for (const AreaRange &r : request.reads)
            values.append(session.readValues(r));
        const SessionStats s = session.stats();
        const QString time = request.json || log.isOpen() ? wallClock() : QString();
        log.write(cycle, s.lastCycleMs, time, request.reads, values, request.display);
        if (request.json) {
            const QByteArray line = formatValueJson(cycle, s.lastCycleMs, request.reads, values, time);
            std::fprintf(stdout, "%s\n", line.constData());
            std::fflush(stdout);
            return;
        }
        QStringList lines;
        lines << QStringLiteral("cycle %1   %2 ms (line %3 ms)   retries %4   give-ups %5")
                     .arg(cycle).arg(s.lastCycleMs, 0, 'f', 1).arg(s.lastCycleLineMs, 0, 'f', 1)
                     .arg(s.retries).arg(s.giveUps());
        lines << formatValueTable(request.reads, values, request.display);
        table.show(lines);
    }

    const PollRequest &request;
    const HostSession &session;
    TablePrinter table;
    StatusLine status;
    ValueLog log;
    quint64 shown = 0;
};

void printLines(std::FILE *out, const QStringList &lines)
{
    for (const QString &line : lines)
        std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
    std::fflush(out);
}

// The writes' outcomes, the figures, then the exit status.
int finish(const PollRequest &request, const HostSession &session)
{
    const WriteLedger writes = session.writes();
    printLines(stderr, writes.report());
    const SessionStats stats = session.stats();
    printLines(request.json ? stderr : stdout, formatFigures(stats, request.session.line.settings));
    QString why = session.fatalError();
    if (why.isEmpty() && stats.goodReplies == 0)
        why = QStringLiteral("no good reply came from the PLC");
    else if (why.isEmpty() && !writes.allDelivered())
        why = QStringLiteral("not every write was delivered");
    else if (why.isEmpty() && !session.linkUp())
        why = QStringLiteral("the link was down at the end of the run");
    if (why.isEmpty())
        return 0;
    std::fprintf(stderr, "snpx poll: %s\n", why.toLocal8Bit().constData());
    return 1;
}

int pollLine(const QCommandLineParser &parser)
{
    QString error;
    PollRequest request;
    if (!readRequest(parser, &request, &error))
        return reportBadInput(command, error);
    DriverLibrary library;
    if (!library.load(request.library, &error))
        return reportBadInput(command, error);
    ExchangeTrace trace(request.session.sumFraming);
    if (request.session.trace && !trace.open(request.session.traceFile, &error))
        return reportBadInput(command, error);
    std::unique_ptr<EmbeddedSimulator> sim;
    if (!startSimulator(&request, &sim, &error))
        return reportBadInput(command, error);
    HostSession session(library.api(), request.session);
    if (!prepareSession(&session, request, &error))
        return reportBadInput(command, error);
    PollScreen screen(request, session);
    if (!screen.openLog(&error))
        return reportBadInput(command, error);
    if (request.session.trace)
        session.setExchangeObserver([&trace](const ExchangeRecord &record) { trace.print(record); });
    installSignalHandlers();
    if (!session.start(&error))
        return reportBadInput(command, error);
    // The session stops by itself after --cycles; a signal or --seconds stops it sooner.
    session.stop(screen.run());
    if (sim)
        sim->stop();
    screen.finish();
    return finish(request, session);
}

} // namespace

int runPollCommand(const QStringList &arguments) { return runCommand(arguments, command, addOptions, pollLine); }
