/*
 * Declares the options of the poll command and turns a parsed command line into one PollRequest.
 * addPollOptions() runs before the parser does, readPollRequest() after it. The latter calls a
 * chain of readers that each check one group of options, fill in their part of the request and
 * stop the chain at the first bad value, with the reason in *error. Later readers use what earlier
 * ones stored, so the order of the chain matters. After a failure the request is only partly
 * filled.
 */
#include "pollrequest.h"

#include "networkoptions.h"

#include "busstations.h"
#include "commandline.h"
#include "faultlist.h"
#include "rs485options.h"
#include "valuetable.h"
#include "variablecsv.h"

#include <QtCore/QFileInfo>

namespace {

constexpr int defaultAttempts = 5;

// An option whose value is one of a few names; *value is untouched when it is not given.
template <typename T>
bool readChoice(const QCommandLineParser &parser, const QString &name, bool (*parse)(const QString &, T *),
                const char *choices, T *value, QString *error)
{
    // An option that is not given passes at once and parse() does not run, so the default in the
    // request stands. The choices text serves only the message; a new name has to be added there
    // as well as in the parse function.
    if (!parser.isSet(name) || parse(parser.value(name), value))
        return true;
    *error = QStringLiteral("--%1 must be %2, not '%3'").arg(name, QLatin1String(choices), parser.value(name));
    return false;
}

bool readLineChoice(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    if (parser.isSet(QStringLiteral("port")) && parser.isSet(QStringLiteral("simulate"))) {
        *error = QStringLiteral("--port and --simulate exclude each other");
        return false;
    }
    const bool network = wantsNetworkLine(parser);
    if (network && !readNetworkLine(parser, &request->session.line, error))
        return false;
    // The simulator is what remains when neither a device nor a network line is asked for, so it
    // needs no option of its own to run.
    request->simulate = !parser.isSet(QStringLiteral("port")) && !network;
    request->session.line.device = parser.value(QStringLiteral("port"));
    // value() is empty both for a missing --port and for --port ""; here only the second is left,
    // because simulate already covers the first.
    if (!request->simulate && !network && request->session.line.device.isEmpty()) {
        *error = QStringLiteral("--port needs a device");
        return false;
    }
    if (!request->simulate && (parser.isSet(QStringLiteral("faults")) || parser.isSet(QStringLiteral("seed")))) {
        *error = QStringLiteral("--faults and --seed apply only to the simulator");
        return false;
    }
    request->simPaced = !parser.isSet(QStringLiteral("no-pacing"));
    if (!request->simulate && !request->simPaced) {
        *error = QStringLiteral("--no-pacing applies only to the simulator");
        return false;
    }
    // Its replies then come at once: the line is not paced.
    request->session.line.unpaced = !request->simPaced;
    // The flag is true only for a line given with --port, not for the simulator or a network line.
    return readRs485Options(parser, !request->simulate && !network, &request->session.line, error);
}

bool readWrites(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    for (const QString &text : parser.values(QStringLiteral("write"))) {
        if (!addWrite(text, &request->writes, &request->writeTexts, error))
            return false;
    }
    return true;
}

// Two or more --station: the PLCs of one bus, each with the variables that follow it.
bool readBus(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    if (parser.isSet(QStringLiteral("csv"))) {
        *error = QStringLiteral("--csv names no station: with several stations give --read after each --station");
        return false;
    }
    // parser.values() would give the values of one option at a time and lose which --read followed
    // which --station, so the options are fetched through stationOptions().
    if (!parseStationBlocks(stationOptions(parser), &request->bus, error))
        return false;
    BusPlan plan;
    plan.port = request->session.line.device.isEmpty() ? QStringLiteral("the line") : request->session.line.device;
    plan.sumFraming = request->session.sumFraming;
    for (const StationBlock &b : request->bus)
        plan.stations.append(b.station);
    *error = busRefusal(plan);
    // busRefusal() hands back an empty text for a plan it accepts, so *error doubles as the
    // result.
    if (!error->isEmpty())
        return false;
    request->session.multiStation = true;
    return true;
}

bool readVariables(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    // Two or more --station options fill request->bus, while reads and writes stay empty; the
    // %R1:8 fallback below does not apply to a bus. A single --station is handled as an ordinary
    // poll, and its number is read in readLimits().
    if (parser.values(QStringLiteral("station")).size() > 1)
        return readBus(parser, request, error);
    if (!readReadOptions(parser, &request->reads, error))
        return false;
    if (parser.isSet(QStringLiteral("csv")) && !readVariableCsv(parser.value(QStringLiteral("csv")), &request->reads, error))
        return false;
    if (!readWrites(parser, request, error))
        return false;
    // A run with --write alone therefore gets no default variables to poll. The help text names
    // the same %R1:8 and has to change with it.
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
    // Set anew, or an --interval of 500 would become a limit of 500 cycles when --cycles is
    // missing. --once gives 1, and 0 means no limit.
    number = parser.isSet(QStringLiteral("once")) ? 1 : 0;
    if (!readNumber(parser, QStringLiteral("cycles"), 1, 1000000000, &number, error))
        return false;
    request->cycles = static_cast<quint64>(number);
    request->session.maxCycles = request->cycles;
    // A run of a set length ends on a link that does not answer, as command-line masters do;
    // a run until stopped keeps trying, as a panel does.
    request->session.attemptLimit = request->cycles > 0 ? defaultAttempts : 0;
    // --attempts replaces the limit chosen from the cycle count: --cycles 10 alone gives 5,
    // --cycles 10 --attempts 2 gives 2, and with neither option it is 0, no limit. The cycle count
    // therefore has to be known first.
    if (!readInt(parser, QStringLiteral("attempts"), 1, 1000000, &request->session.attemptLimit, error))
        return false;
    request->session.reconnect = parser.isSet(QStringLiteral("reconnect"));
    // With a bus, --station is skipped here: it was given several times, value() would return only
    // the last one, and readBus() has already taken them all.
    return readNumber(parser, QStringLiteral("seconds"), 1, 31536000, &request->seconds, error)
        && (!request->bus.isEmpty() || readInt(parser, QStringLiteral("station"), 0, BusLimits::maxStation,
                                                   &request->session.defaultStation, error));
}

bool readSimulator(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    // This 1 becomes the seed when --seed is missing, while the help quotes the request's own
    // default, so the two have to agree. The upper bound is the largest 32-bit value, so the cast
    // loses nothing.
    qint64 number = 1;
    if (!readNumber(parser, QStringLiteral("seed"), 0, 0xFFFFFFFFLL, &number, error))
        return false;
    request->sim.seed = static_cast<quint32>(number);
    if (parser.isSet(QStringLiteral("faults"))
        && !parseFaultList(parser.value(QStringLiteral("faults")), &request->sim.faults, error))
        return false;
    // The simulated PLC gets the same framing as the session, since both ends of a line have to
    // agree on it.
    request->sim.sumFraming = request->session.sumFraming;
    // The built-in PLC then stands behind an adapter that hears itself.
    request->sim.echo = request->simulate && request->session.line.echo;
    return true;
}

// A log is a record: one already there is written over only when asked to. Devices and pipes
// (/dev/null, a fifo) are no record to keep.
bool readLogMode(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    const bool append = parser.isSet(QStringLiteral("append"));
    const bool force = parser.isSet(QStringLiteral("force"));
    // Without a log neither option has anything to act on, so giving one is an error and not
    // silently ignored. If both are given, the message names --append.
    if ((append || force) && request->logPath.isEmpty()) {
        *error = QStringLiteral("--%1 applies to --log").arg(append ? QStringLiteral("append") : QStringLiteral("force"));
        return false;
    }
    if (append && force) {
        *error = QStringLiteral("--append and --force exclude each other");
        return false;
    }
    const QFileInfo existing(request->logPath);
    // A file of 200 bytes is refused here, while an empty file passes, as does a name not yet
    // taken. isFile() is false for devices and pipes, which lets them through.
    if (!request->logPath.isEmpty() && existing.isFile() && existing.size() > 0 && !append && !force) {
        *error = QStringLiteral("--log '%1' already exists: give --append to add to it or --force to write it anew")
                     .arg(request->logPath);
        return false;
    }
    // --force needs no flag of its own: not appending already means writing from the start, and
    // the check above is the only thing it lifts.
    request->logAppend = append;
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
    if (!readChoice(parser, QStringLiteral("display"), parseValueDisplay,
                    "both, unsigned, signed, hex, int32, uint32 or float", &request->display.display, error)
        || !readChoice(parser, QStringLiteral("word-order"), parseWordOrder, "low-first or high-first",
                       &request->display.order, error))
        return false;
    // A paired form makes one value from two words, so %R1:4 shows two values and %R1:3 would
    // leave a word over. Bit areas are exempt. The check covers both places where ranges may be
    // stored, the plain list and the station blocks, so the variables must have been read before.
    if (request->display.isPaired()) {
        QVector<AreaRange> all = request->reads;
        for (const StationBlock &b : request->bus)
            all += b.reads;
        for (const AreaRange &r : all) {
            if (!isBitArea(r.memType) && r.count % 2 != 0) {
                *error = QStringLiteral("--display %1 shows word pairs: %2 has an odd count of words")
                             .arg(parser.value(QStringLiteral("display")).trimmed(), rangeText(r));
                return false;
            }
        }
    }
    request->logPath = parser.value(QStringLiteral("log"));
    if (!readChoice(parser, QStringLiteral("log-format"), parseLogFormat, "csv or json", &request->logFormat, error))
        return false;
    // An empty path alone cannot tell a missing --log from --log ""; isSet() can.
    if (parser.isSet(QStringLiteral("log")) && request->logPath.isEmpty()) {
        *error = QStringLiteral("--log needs a file name");
        return false;
    }
    return readLogMode(parser, request, error);
}

} // namespace

// The names given here are the ones the readers above look up by string. Qt only warns at run time
// about a name that was never declared and treats it as not set, so a renamed option must be
// changed in both places.
void addPollOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QStringLiteral(
        "Polls PLC variables through the driver and shows them at every completed read cycle.\n"
        "Without --port, --tcp or --rfc2217 it runs the built-in simulated PLC on a pseudo-terminal.\n"
        "Without --read, --csv or --write it polls %R1:8.\n"
        "'snpx poll CONFIG' (or --config FILE) polls every link of a plant's config file instead\n"
        "(see 'snpx poll CONFIG --help').\n"
        "Exit status: 0 when the run ended with the link up and every write delivered;\n"
        "1 when the port failed, no good reply came (in --attempts tries with --once or --cycles) or a write\n"
        "was not delivered; 2 for bad input."));
    // The defaults the help states are those of the request itself.
    const PollRequest defaults;
    parser->addHelpOption();
    addVersionOption(parser);
    parser->addOption({QStringLiteral("port"), QStringLiteral("Serial device of the PLC line."), QStringLiteral("device")});
    parser->addOption({QStringLiteral("simulate"), QStringLiteral("Poll the built-in simulated PLC (the default).")});
    // The network options come back through wantsNetworkLine() and readNetworkLine(); a shared
    // group added without its reader would be accepted and then ignored.
    addNetworkLineOptions(parser);
    addReadOptions(parser);
    parser->addOption({QStringLiteral("csv"),
                       QStringLiteral("File of variables to poll, one 'area,address,count' a line (as for plan)."),
                       QStringLiteral("file")});
    parser->addOption({QStringLiteral("write"),
                       QStringLiteral("Value to write at the start, e.g. %R5=0x1234, %Q3=1, %R5=1,2,3 (repeatable)."),
                       QStringLiteral("assignment")});
    // One option with two meanings: a single one sets the session's default station, several split
    // the --read and --write options into blocks. The parser keeps all the values, and their
    // number decides in readVariables().
    parser->addOption({QStringLiteral("station"),
                       QStringLiteral("Station of the PLC, 0..%1 (default %2); byte-sum frames carry it. Given more "
                                      "than once: several PLCs on one byte-sum bus, each --read and --write "
                                      "belonging to the --station before it.")
                           .arg(BusLimits::maxStation).arg(defaults.session.defaultStation),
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
    parser->addOption({QStringLiteral("attempts"),
                       QStringLiteral("End with status 1 after this many attaches (byte-sum: requests given up) without "
                                      "a good reply (default %1 with --once or --cycles, else no limit).")
                           .arg(defaultAttempts),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("seconds"),
                       QStringLiteral("Stop after this many seconds whatever is pending (default: no limit)."),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("reconnect"),
                       QStringLiteral("Reopen a line that fails while polling, with a back-off, until it works "
                                      "again; values are marked stale meanwhile.")});
    parser->addOption({QStringLiteral("trace"),
                       QStringLiteral("Show every frame (time, direction, what it is, hex, outcome) on stderr; "
                                      "the table is then printed, not redrawn.")});
    parser->addOption({QStringLiteral("trace-file"), QStringLiteral("Write the trace to this file instead."),
                       QStringLiteral("file")});
    parser->addOption({QStringLiteral("json"),
                       QStringLiteral("One JSON object per completed read cycle on stdout, with a timestamp.")});
    // The same names stand in the message readOutput() gives for a bad value, so a new form has to
    // be added to both texts.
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
    parser->addOption({QStringLiteral("append"), QStringLiteral("Add to the --log file that is there (the CSV header only into an empty one).")});
    parser->addOption({QStringLiteral("force"), QStringLiteral("Write the --log file anew though it is there.")});
    addLineOptions(parser);
    addRs485Options(parser);
    parser->addOption({QStringLiteral("faults"),
                       QStringLiteral("Simulator faults: a rate for every kind, or e.g. drop=0.1,corrupt=0.05 "
                                      "(kinds drop, corrupt, truncate, append, delay, reject-attach, echo)."),
                       QStringLiteral("rates")});
    parser->addOption({QStringLiteral("seed"),
                       QStringLiteral("Seed of the simulator's fault choices (default %1).").arg(defaults.sim.seed),
                       QStringLiteral("n")});
    // readLineChoice() refuses it together with --port or a network line.
    parser->addOption({QStringLiteral("no-pacing"), QStringLiteral("The simulator replies at once, not at the line's speed.")});
}

// The line comes first because readBus() puts its device and the framing into the bus plan.
// readLimits() and readOutput() look at the variables, and readSimulator() at the line's echo, so
// they follow. The || chain stops at the first failure: *error holds that one reason, and no later
// reader works on input that was refused.
bool readPollRequest(const QCommandLineParser &parser, PollRequest *request, QString *error)
{
    if (!readLineChoice(parser, request, error) || !readLinkOptions(parser, &request->session, error)
        || !readRetryOptions(parser, &request->session, error) || !readVariables(parser, request, error)
        || !readLimits(parser, request, error) || !readSimulator(parser, request, error)
        || !readOutput(parser, request, error))
        return false;
    request->library = libraryPath(parser);
    return true;
}

