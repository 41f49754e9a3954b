/*
 * Turns the `sim` command line into a set of simulated PLCs and serves them until a signal or a
 * time limit. simulate() drives it: readRequest() fills a SimRequest, the PLC list is built from
 * that request or from a plant config, completePlcs() lays the shared options and presets over the
 * list, and a SimPlant opens and runs it. The request and the list are settled before a line is
 * opened. A step that fails returns false with a text in `error`, which ends in reportBadInput().
 * Announcements and counters go to stdout, the lines for the user to stderr.
 */
#include "simcommand.h"

#include "areaaddress.h"
#include "busstations.h"
#include "commandline.h"
#include "configparser.h"
#include "faultlist.h"
#include "hostport.h"
#include "linesettingoptions.h"
#include "simplant.h"
#include "stopsignals.h"
#include "ttysettingskeeper.h"

#include <QtCore/QCommandLineParser>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString command = QStringLiteral("sim");

// Flushes after each line because stdout is fully buffered when it is a pipe: without it a script
// waiting for the 'pty: PATH' line would not see it while the simulator runs.
void printLine(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// Bounds --links both in the help and in readLine(). It also keeps the port sum there small: 65535
// + 256 - 1 is far from overflowing an int.
constexpr int maxLinks = 256;

// A preset of one PLC, or of all when `link` is empty.
struct SimPreset {
    QString link;
    AreaAssignment assignment;
};

// Everything `snpx sim` was asked to do, read and checked before anything is served.
struct SimRequest {
    bool pty = false;
    // Empty unless --port was given; plcsOfCommand() copies it into the PLC, and simulate() takes
    // a non-empty value as the sign that there are terminal settings to keep.
    QString device;
    bool tcp = false;
    HostPort listen;            // --tcp: where
    int links = 1;
    QString configPath;
    LineSettings line;
    // The pattern for every PLC: completePlcs() copies it whole and then changes only the seed
    // and, with a config, the framing.
    SimOptions options;
    SimPlantSetup setup;
    double seconds = -1;        // until a signal
    QVector<SimPreset> presets;
    bool stats = false;
    QVector<int> stations;      // --station: the PLCs on the line; empty one PLC answering every station
};

void addOptions(QCommandLineParser *parser)
{
    // The defaults the help states are those of the request itself.
    const SimRequest defaults;
    // Takes `auto` because the defaults differ in type. With the ramp interval's 500 the text
    // becomes "Ramp tick (default 500).", so the descriptions passed in carry no full stop of
    // their own.
    const auto withDefault = [](const char *text, auto value) {
        return QStringLiteral("%1 (default %2).").arg(QLatin1String(text)).arg(value);
    };
    parser->setApplicationDescription(
        QStringLiteral("Simulates PLCs on serial lines: each answers the driver's requests from its own memory."));
    parser->addHelpOption();
    parser->addOption({QStringLiteral("pty"),
                       QStringLiteral("Open a pseudo-terminal; its slave path is printed first ('pty: PATH').")});
    parser->addOption({QStringLiteral("port"), QStringLiteral("Serve on a serial port."), QStringLiteral("device")});
    parser->addOption({QStringLiteral("tcp"),
                       QStringLiteral("Serve one TCP client at a time (on 127.0.0.1 unless ADDR; PORT 0: any); "
                                      "the address is printed first ('tcp: ADDR:PORT')."),
                       QStringLiteral("[addr:]port")});
    parser->addOption({QStringLiteral("idle-ms"),
                       withDefault("--tcp: a client silent this long makes way for a waiting one", defaults.setup.idleMs),
                       QStringLiteral("ms")});
    parser->addOption({QStringLiteral("links"),
                       QStringLiteral("Serve N PLCs, each with its own memory (1..%1, default 1): N ptys, or TCP ports "
                                      "PORT..PORT+N-1 (each any port with 0); one line 'pty: PATH' or 'tcp: ADDR:PORT' "
                                      "per PLC, in order.").arg(maxLinks),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("config"),
                       QStringLiteral("Serve a PLC for every link of a plant's config file: a link on a port gets a pty "
                                      "and its port path is made a link to it (a path that exists and is no link is "
                                      "refused); a link on tcp listens there; each paced and framed as its link says."),
                       QStringLiteral("file")});
    addLineSettingOptions(parser);
    parser->addOption({QStringLiteral("no-pacing"),
                       QStringLiteral("Reply at once, whatever the line speed (for throughput work); "
                                      "otherwise replies are paced at --baud.")});
    parser->addOption({QStringLiteral("turnaround"),
                       withDefault("The PLC's time between a request and its reply", defaults.setup.turnaroundMs),
                       QStringLiteral("ms")});
    parser->addOption({QStringLiteral("sum-framing"), QStringLiteral("Requests come in byte-sum framing.")});
    // A negative station in the options means that the PLC answers every station, so the help
    // prints words for it instead of the number.
    parser->addOption({QStringLiteral("station"),
                       QStringLiteral("Answer only byte-sum requests for this station, 0..%1 (default %2). "
                                      "Given more than once: several PLCs on one bus (--pty or --port, "
                                      "--sum-framing), the same presets each.")
                           .arg(BusLimits::maxStation)
                           .arg(defaults.options.station < 0 ? QStringLiteral("every station")
                                                             : QString::number(defaults.options.station)),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("faults"),
                       QStringLiteral("Faults to inject, e.g. drop=0.1,corrupt=0.05,truncate=0,append=0,delay=0,"
                                      "reject-attach=0,echo=0."),
                       QStringLiteral("list")});
    parser->addOption({QStringLiteral("echo"),
                       QStringLiteral("Act as an RS-485 adapter that hears itself: each request comes back before "
                                      "its reply (the echo fault damages a byte of it).")});
    parser->addOption({QStringLiteral("delay-ms"),
                       withDefault("How long a delayed reply is held back", defaults.setup.delayMs),
                       QStringLiteral("ms")});
    parser->addOption({QStringLiteral("seed"),
                       withDefault("Seed of the fault choices; the next PLC takes the next seed", defaults.options.seed),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("preset"),
                       QStringLiteral("Memory to preset, e.g. %R1=5, %R1=1,2,3, %Q3=1, press:%R1=7 (repeatable); with "
                                      "LINK only that PLC (a config's link name, else its number from 1)."),
                       QStringLiteral("[link:]area=values")});
    parser->addOption({QStringLiteral("ramp"), QStringLiteral("A word counts up, a bit toggles (repeatable)."),
                       QStringLiteral("area[:count]")});
    parser->addOption({QStringLiteral("ramp-interval"), withDefault("Ramp tick", defaults.setup.rampTickMs),
                       QStringLiteral("ms")});
    parser->addOption({{QStringLiteral("seconds"), QStringLiteral("duration")},
                       QStringLiteral("Stop after this long (default: until SIGINT or SIGTERM)."),
                       QStringLiteral("seconds")});
    parser->addOption({QStringLiteral("stats"), QStringLiteral("Print the counters at the end.")});
    addVersionOption(parser);
}

// Settles where to serve before the other readers run. readStations() later relies on the pty,
// tcp, device, links and configPath fields filled here.
bool readLine(const QCommandLineParser &parser, SimRequest *request, QString *error)
{
    request->pty = parser.isSet(QStringLiteral("pty"));
    request->device = parser.value(QStringLiteral("port"));
    request->tcp = parser.isSet(QStringLiteral("tcp"));
    request->configPath = parser.value(QStringLiteral("config"));
    if (request->tcp && !parseHostPort(parser.value(QStringLiteral("tcp")), true, true, &request->listen, error)) {
        *error = QStringLiteral("--tcp: %1").arg(*error);
        return false;
    }
    // Counts the options given, not their values. None gives 0 and --pty with --tcp gives 2, and
    // both are refused, so later code may test the choices one after another without two of them
    // being true.
    const int lines = int(request->pty) + int(parser.isSet(QStringLiteral("port"))) + int(parser.isSet(QStringLiteral("tcp")))
                    + int(parser.isSet(QStringLiteral("config")));
    if (lines != 1) {
        *error = QStringLiteral("give exactly one of --pty, --port DEVICE, --tcp [ADDR:]PORT and --config FILE");
        return false;
    }
    if (!readInt(parser, QStringLiteral("links"), 1, maxLinks, &request->links, error))
        return false;
    // Asks whether the option was given, not whether the count differs from 1, so an explicit
    // --links 1 with --port or --config is refused too.
    if (parser.isSet(QStringLiteral("links")) && !request->pty && !request->tcp) {
        *error = QStringLiteral("--links goes with --pty or --tcp (a config names its own links)");
        return false;
    }
    // The last PLC listens on port + links - 1: 65400 with 136 links ends at 65535 and passes,
    // with 137 it is refused. The sum is made in int, before plcsOfCommand() narrows each port to
    // 16 bits. Port 0 is exempt because there each PLC gets any port.
    if (request->tcp && request->listen.port != 0 && int(request->listen.port) + request->links - 1 > 65535) {
        *error = QStringLiteral("--tcp %1 with --links %2 runs past port 65535").arg(request->listen.port).arg(request->links);
        return false;
    }
    if (!request->configPath.isEmpty()) {
        // Only the settings a link states for itself are refused here. Options such as --faults,
        // --echo and --no-pacing still apply to every PLC of a config.
        for (const QString &name : {QStringLiteral("baud"), QStringLiteral("parity"), QStringLiteral("data-bits"),
                                    QStringLiteral("stop-bits"), QStringLiteral("sum-framing")}) {
            if (parser.isSet(name)) {
                *error = QStringLiteral("--%1: with --config each link's line and framing come from the file").arg(name);
                return false;
            }
        }
    }
    return readLineSettings(parser, &request->line, error);
}

// Must run before readStations(), which judges the stations by the framing set here.
bool readFaults(const QCommandLineParser &parser, SimRequest *request, QString *error)
{
    request->options.sumFraming = parser.isSet(QStringLiteral("sum-framing"));
    request->options.echo = parser.isSet(QStringLiteral("echo"));
    // Every --faults list is parsed into the same fault settings, so the option may be repeated;
    // the first list that fails to parse ends the reading.
    for (const QString &list : parser.values(QStringLiteral("faults")))
        if (!parseFaultList(list, &request->options.faults, error))
            return false;
    // Read through a 64-bit number because the upper limit 0xFFFFFFFF does not fit in an int. The
    // range check makes the cast back to 32 bits lossless.
    qint64 seed = request->options.seed;
    if (!readNumber(parser, QStringLiteral("seed"), 0, 0xFFFFFFFFLL, &seed, error))
        return false;
    request->options.seed = static_cast<quint32>(seed);
    return true;
}

// The waits may be 0, but the idle time and the ramp tick start at 1 ms. Each limit ends at one
// hour. Without --seconds the request keeps its -1, which waitForStop() takes as no limit.
bool readTimes(const QCommandLineParser &parser, SimRequest *request, QString *error)
{
    constexpr int hourMs = 3600000;
    SimPlantSetup &setup = request->setup;
    setup.paced = !parser.isSet(QStringLiteral("no-pacing"));
    if (!readInt(parser, QStringLiteral("delay-ms"), 0, hourMs, &setup.delayMs, error)
        || !readInt(parser, QStringLiteral("idle-ms"), 1, hourMs, &setup.idleMs, error)
        || !readInt(parser, QStringLiteral("turnaround"), 0, hourMs, &setup.turnaroundMs, error)
        || !readInt(parser, QStringLiteral("ramp-interval"), 1, hourMs, &setup.rampTickMs, error))
        return false;
    if (!parser.isSet(QStringLiteral("seconds")))
        return true;
    bool ok = false;
    const QString text = parser.value(QStringLiteral("seconds"));
    request->seconds = text.toDouble(&ok);
    // The range is written as a negated "inside" test so that NaN fails it as well; a test for
    // `seconds <= 0` would let NaN through. Infinity is stopped by the upper bound.
    if (!ok || !(request->seconds > 0 && request->seconds < 1e7)) {
        *error = QStringLiteral("--seconds must be a number of seconds above 0, not '%1'").arg(text);
        return false;
    }
    return true;
}

// Only parses: whether a preset's link names a PLC is not known until the list exists, so
// completePlcs() checks that.
bool readMemory(const QCommandLineParser &parser, SimRequest *request, QString *error)
{
    for (const QString &text : parser.values(QStringLiteral("preset"))) {
        SimPreset preset;
        // An area starts with '%': what comes before a ':%' names the PLC.
        const int split = text.indexOf(QStringLiteral(":%"));
        // For "press:%R1=7" the split is at 5: the link is "press" and the assignment "%R1=7". In
        // "%R1=5" nothing is found (-1), the link stays empty and the preset goes to every PLC.
        if (split > 0)
            preset.link = text.left(split);
        if (!parseAreaAssignment(split > 0 ? text.mid(split + 1) : text, &preset.assignment, error))
            return false;
        request->presets.append(preset);
    }
    for (const QString &text : parser.values(QStringLiteral("ramp"))) {
        AreaRange range;
        if (!parseAreaRange(text, &range, error))
            return false;
        // One ramp per address, turned from the 1-based address into a 0-based index: address 10
        // with a count of 3 gives the indexes 9, 10 and 11.
        for (int i = 0; i < range.count; ++i)
            request->setup.ramps.append(Ramp{range.memType, range.address - 1 + i});
    }
    return true;
}

// Comes last of the readers because it checks the stations against the line, framing, links and
// config read before. Without --station it changes nothing, and the single PLC keeps the default
// station.
bool readStations(const QCommandLineParser &parser, SimRequest *request, QString *error)
{
    BusPlan plan;
    plan.port = request->pty ? QStringLiteral("the pseudo-terminal") : request->tcp ? QStringLiteral("--tcp") : request->device;
    plan.sumFraming = request->options.sumFraming;
    for (const QString &text : parser.values(QStringLiteral("station"))) {
        bool ok = false;
        // toInt() returns 0 for text that is no number, and 0 is a station in range, so only `ok`
        // tells the two apart.
        plan.stations.append(text.trimmed().toInt(&ok));
        if (!ok) {
            *error = QStringLiteral("--station must be a number in 0..%1, not '%2'").arg(BusLimits::maxStation).arg(text);
            return false;
        }
    }
    if (plan.stations.isEmpty())
        return true;
    *error = busRefusal(plan);
    // busRefusal() leaves the text empty when it has no objection. Each further check runs only
    // while it is still empty, so the first refusal is the one reported.
    if (error->isEmpty() && request->tcp && plan.stations.size() > 1)
        *error = QStringLiteral("--tcp serves one PLC: several stations share a serial line (--pty or --port)");
    if (error->isEmpty() && (request->links > 1 || !request->configPath.isEmpty()))
        *error = QStringLiteral("--station makes the PLCs of one line: not with --links or --config");
    // The first station belongs to the PLC itself, through its options; plcsOfCommand() passes on
    // the rest as busStations. The order given is kept, and serve() needs it to label the
    // counters.
    request->stations = plan.stations;
    request->options.station = plan.stations.first();
    return error->isEmpty();
}

// The && chain stops at the first reader that fails, so `error` holds that reader's text. The
// order matters: readStations() uses what the earlier ones stored.
bool readRequest(const QCommandLineParser &parser, SimRequest *request, QString *error)
{
    request->stats = parser.isSet(QStringLiteral("stats"));
    return readLine(parser, request, error) && readFaults(parser, request, error)
        && readTimes(parser, request, error) && readMemory(parser, request, error)
        && readStations(parser, request, error);
}

// The PLCs of --pty, --port or --tcp, --links of them.
QVector<SimPlc> plcsOfCommand(const SimRequest &request)
{
    QVector<SimPlc> plcs;
    for (int i = 0; i < request.links; ++i) {
        SimPlc plc;
        // Names count from 1, and these are what a preset's link is compared with: --preset
        // 2:%R1=5 reaches the second PLC.
        plc.name = QString::number(i + 1);
        plc.serve = request.tcp ? SimPlc::Serve::Tcp : request.pty ? SimPlc::Serve::Pty : SimPlc::Serve::Port;
        plc.device = request.device;
        plc.listen = request.listen;
        // PORT 5000 with three links gives 5000, 5001 and 5002. Port 0 is left alone, as adding to
        // it would ask for the fixed ports 1 and 2 instead of free ones.
        if (request.tcp && request.listen.port != 0)
            plc.listen.port = static_cast<quint16>(request.listen.port + i);
        plc.line = request.line;
        // Stations 1, 2 and 5 leave 2 and 5 here, since station 1 is already in the options. An
        // empty list stays empty.
        plc.busStations = request.stations.mid(1);
        plcs.append(plc);
    }
    return plcs;
}

// A PLC for every link of the config, served where the link looks for it.
bool plcsOfConfig(const SimRequest &request, QVector<SimPlc> *plcs, QString *error)
{
    PlantConfig config;
    QVector<ConfigError> errors;
    if (!loadPlantConfig(request.configPath, &config, &errors)) {
        *error = formatConfigErrors(request.configPath, errors).join(QLatin1Char('\n'));
        return false;
    }
    for (const LinkConfig &link : config.links) {
        SimPlc plc;
        plc.name = link.name;
        plc.line = link.line.settings;
        // The only option a config link sets; completePlcs() must save it before it overwrites the
        // options.
        plc.options.sumFraming = link.sumFraming;
        if (link.line.kind == LineOptions::Kind::SerialPort) {
            // The link's port path becomes the name under which the pty is reached, so a driver
            // using the same config file opens the simulator without a change to it.
            plc.serve = SimPlc::Serve::Pty;
            plc.device = link.line.device;
        } else if (link.line.kind == LineOptions::Kind::RawTcp) {
            plc.serve = SimPlc::Serve::Tcp;
            plc.listen = HostPort{link.line.host, link.line.port};
        } else {
            *error = QStringLiteral("link '%1': an RFC 2217 line needs a device server in front of the simulator "
                                    "(serve its port with --pty and the server on it)").arg(link.name);
            return false;
        }
        plcs->append(plc);
    }
    return true;
}

// Faults and seeds for every PLC (the next PLC the next seed, so that they differ), and the presets.
bool completePlcs(const SimRequest &request, QVector<SimPlc> *plcs, QString *error)
{
    for (int i = 0; i < plcs->size(); ++i) {
        SimPlc &plc = (*plcs)[i];
        // Picked before the options are replaced in the next step, which would otherwise lose the
        // framing a config link asked for.
        const bool framing = request.configPath.isEmpty() ? request.options.sumFraming : plc.options.sumFraming;
        plc.options = request.options;
        plc.options.sumFraming = framing;
        // With --seed 7 and three PLCs the seeds are 7, 8 and 9, so a run can be repeated with the
        // same choices for each PLC.
        plc.options.seed = request.options.seed + static_cast<quint32>(i);
    }
    for (const SimPreset &preset : request.presets) {
        // A preset without a link counts as found from the start; one with a link must match a
        // PLC's name exactly. Presets are appended in command-line order, so a later one writes
        // over an earlier one at the same address.
        bool found = preset.link.isEmpty();
        for (SimPlc &plc : *plcs) {
            if (preset.link.isEmpty() || preset.link == plc.name) {
                plc.presets.append(preset.assignment);
                found = true;
            }
        }
        if (!found) {
            *error = QStringLiteral("--preset: no PLC '%1' (there are %2)").arg(preset.link).arg(plcs->size());
            return false;
        }
    }
    return true;
}

void printStats(const SimStats &s, const QString &who = QString())
{
    // `who` is joined on outside arg(), so a percent sign in a link's name is not taken for a
    // placeholder. The echo figures appear only when something was echoed.
    printLine(stdout, who + QStringLiteral("requests %1, replies %2, bad requests %3, attaches %4, reads %5, writes %6, faults %7")
                          .arg(s.requests).arg(s.replies).arg(s.badRequests).arg(s.attaches)
                          .arg(s.reads).arg(s.writes).arg(s.faults)
                      + (s.echoedBytes > 0 ? QStringLiteral(", echoed bytes %1, damaged echoes %2")
                                                 .arg(s.echoedBytes).arg(s.faultsByKind[FaultInjector::Echo])
                                           : QString()));
}

// A limit of 0 or less means none, leaving only the signal to end the wait. The steady clock keeps
// the duration right when the system time is changed.
void waitForStop(double seconds)
{
    const auto begin = std::chrono::steady_clock::now();
    while (!StopSignalGuard::stopRequested()) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        if (seconds > 0 && elapsed.count() >= seconds)
            break;
        // The stop request is polled, so a signal or the end of the duration is noticed about 20
        // ms late at most, give or take the scheduler.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Starts the plant, says where it serves (on stdout for scripts, on stderr
// for the user) and serves until a signal or the duration.
int serve(SimPlant &plant, const QVector<SimPlc> &plcs, const SimRequest &request)
{
    QString error;
    if (!plant.start(&error))
        return reportBadInput(command, error);
    // Printed only after every PLC has started, so a script that acts on the first line finds the
    // simulator running, and a failed start announces nothing.
    for (const QString &line : plant.announcements())
        printLine(stdout, line);
    // Has to be read before stop(), which clears the links that places() shows.
    const QStringList places = plant.places();
    if (plcs.size() > 1)
        printLine(stderr, QStringLiteral("snpx sim: serving %1 PLCs").arg(plcs.size()));
    QStringList stations;
    for (int station : request.stations)
        stations << QString::number(station);
    for (int i = 0; i < plcs.size(); ++i) {
        const SimPlc &plc = plcs.at(i);
        printLine(stderr, QStringLiteral("%1%2 at %3 baud%4%5%6")
                              .arg(plcs.size() > 1 ? QStringLiteral("  ") : QStringLiteral("snpx sim: serving on "))
                              .arg(places.at(i))
                              .arg(plc.line.baud)
                              .arg((plc.options.sumFraming ? QStringLiteral(", byte-sum framing") : QString())
                                   + (plc.options.echo ? QStringLiteral(", echoing requests") : QString()))
                              .arg(request.setup.paced ? QString() : QStringLiteral(", unpaced"))
                              .arg(stations.isEmpty() ? QString()
                                                      : QStringLiteral(", station%1 %2")
                                                            .arg(stations.size() > 1 ? QStringLiteral("s") : QString(),
                                                                 stations.join(QStringLiteral(", ")))));
    }
    waitForStop(request.seconds);
    // The plant keeps its PLCs after stopping, so their counters can still be read below.
    plant.stop();
    if (!request.stats)
        return 0;
    // Several stations imply a single PLC entry, since readStations() refuses them with --links
    // and --config. busStats() lists the first station and then the others, the same order as
    // request.stations, so one index serves both.
    if (request.stations.size() > 1) {
        const QVector<SimStats> bus = plant.busStats();
        for (int i = 0; i < bus.size(); ++i)
            printStats(bus.at(i), QStringLiteral("station %1: ").arg(request.stations.at(i)));
        return 0;
    }
    const QVector<SimStats> stats = plant.stats();
    for (int i = 0; i < stats.size(); ++i)
        printStats(stats.at(i), plcs.size() > 1 ? plcs.at(i).name + QStringLiteral(": ") : QString());
    return 0;
}

// Serves the simulated PLCs as the command line asks, until a signal or the duration.
int simulate(const QCommandLineParser &parser)
{
    SimRequest request;
    QString error;
    if (!readRequest(parser, &request, &error))
        return reportBadInput(command, error);
    QVector<SimPlc> plcs;
    if (request.configPath.isEmpty())
        plcs = plcsOfCommand(request);
    else if (!plcsOfConfig(request, &plcs, &error))
        return reportBadInput(command, error);
    // Needed for both sources: until here the PLCs have no faults, seeds or presets.
    if (!completePlcs(request, &plcs, &error))
        return reportBadInput(command, error);
    const StopSignalGuard stopGuard;
    // Opening the port changes its settings: they go back at the end, a second Ctrl-C's too.
    TtySettingsKeeper ttys;
    if (!request.device.isEmpty())
        ttys.keep(request.device);
    // Declared after the signal guard and the settings keeper, so it is destroyed before them: the
    // plant has stopped and let go of the port by the time the keeper's destructor runs.
    SimPlant plant(request.setup);
    if (!plant.open(plcs, &error))
        return reportBadInput(command, error);
    return serve(plant, plcs, request);
}

} // namespace

int runSimCommand(const QStringList &arguments)
{
    // An empty list is replaced by the command's own name, because the first argument is expected
    // to be "sim".
    return runCommand(arguments.isEmpty() ? QStringList{command} : arguments, command, addOptions, simulate, false,
                      QStringLiteral("(--pty | --port DEVICE | --tcp [ADDR:]PORT | --config FILE)"));
}
