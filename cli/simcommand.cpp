#include "simcommand.h"

#include "areaaddress.h"
#include "commandline.h"
#include "faultlist.h"
#include "plcsimulator.h"
#include "linesettingoptions.h"
#include "simserver.h"
#include "hostport.h"
#include "stopsignals.h"
#include "ttysettingskeeper.h"
#include "tcpsimserver.h"

#include <QtCore/QCommandLineParser>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const QString command = QStringLiteral("sim");

void printLine(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// Everything `snpx sim` was asked to do, read and checked before anything is served.
struct SimRequest {
    bool pty = false;
    QString device;
    bool tcp = false;
    HostPort listen;            // --tcp: where
    LineSettings line;
    SimOptions options;
    int delayMs = 2000;
    int idleMs = 10000;
    bool paced = true;
    int turnaroundMs = 0;
    int rampTickMs = 500;
    double seconds = -1;        // until a signal
    QVector<AreaAssignment> presets;
    QVector<Ramp> ramps;
    bool stats = false;
};

void addOptions(QCommandLineParser *parser)
{
    // The defaults the help states are those of the request itself.
    const SimRequest defaults;
    const auto withDefault = [](const char *text, auto value) {
        return QStringLiteral("%1 (default %2).").arg(QLatin1String(text)).arg(value);
    };
    parser->setApplicationDescription(
        QStringLiteral("Simulates a PLC on a serial line: answers the driver's requests from its own memory."));
    parser->addHelpOption();
    parser->addOption({QStringLiteral("pty"),
                       QStringLiteral("Open a pseudo-terminal; its slave path is printed first ('pty: PATH').")});
    parser->addOption({QStringLiteral("port"), QStringLiteral("Serve on a serial port."), QStringLiteral("device")});
    parser->addOption({QStringLiteral("tcp"),
                       QStringLiteral("Serve one TCP client at a time (on 127.0.0.1 unless ADDR; PORT 0: any); "
                                      "the address is printed first ('tcp: ADDR:PORT')."),
                       QStringLiteral("[addr:]port")});
    parser->addOption({QStringLiteral("idle-ms"),
                       withDefault("--tcp: a client silent this long makes way for a waiting one", defaults.idleMs),
                       QStringLiteral("ms")});
    addLineSettingOptions(parser);
    parser->addOption({QStringLiteral("no-pacing"),
                       QStringLiteral("Reply at once, whatever the line speed (for throughput work); "
                                      "otherwise replies are paced at --baud.")});
    parser->addOption({QStringLiteral("turnaround"),
                       withDefault("The PLC's time between a request and its reply", defaults.turnaroundMs),
                       QStringLiteral("ms")});
    parser->addOption({QStringLiteral("sum-framing"), QStringLiteral("Requests come in byte-sum framing.")});
    parser->addOption({QStringLiteral("faults"),
                       QStringLiteral("Faults to inject, e.g. drop=0.1,corrupt=0.05,truncate=0,append=0,delay=0,"
                                      "reject-attach=0."),
                       QStringLiteral("list")});
    parser->addOption({QStringLiteral("delay-ms"), withDefault("How long a delayed reply is held back", defaults.delayMs),
                       QStringLiteral("ms")});
    parser->addOption({QStringLiteral("seed"), withDefault("Seed of the fault choices", defaults.options.seed),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("preset"),
                       QStringLiteral("Memory to preset, e.g. %R1=5, %R1=1,2,3, %Q3=1 (repeatable)."),
                       QStringLiteral("area=values")});
    parser->addOption({QStringLiteral("ramp"), QStringLiteral("A word counts up, a bit toggles (repeatable)."),
                       QStringLiteral("area[:count]")});
    parser->addOption({QStringLiteral("ramp-interval"), withDefault("Ramp tick", defaults.rampTickMs),
                       QStringLiteral("ms")});
    parser->addOption({{QStringLiteral("seconds"), QStringLiteral("duration")},
                       QStringLiteral("Stop after this long (default: until SIGINT or SIGTERM)."),
                       QStringLiteral("seconds")});
    parser->addOption({QStringLiteral("stats"), QStringLiteral("Print the counters at the end.")});
    addVersionOption(parser);
}

bool readLine(const QCommandLineParser &parser, SimRequest *request, QString *error)
{
    request->pty = parser.isSet(QStringLiteral("pty"));
    request->device = parser.value(QStringLiteral("port"));
    request->tcp = parser.isSet(QStringLiteral("tcp"));
    if (request->tcp && !parseHostPort(parser.value(QStringLiteral("tcp")), true, true, &request->listen, error)) {
        *error = QStringLiteral("--tcp: %1").arg(*error);
        return false;
    }
    const int lines = int(request->pty) + int(parser.isSet(QStringLiteral("port"))) + int(parser.isSet(QStringLiteral("tcp")));
    if (lines != 1) {
        *error = QStringLiteral("give exactly one of --pty, --port DEVICE and --tcp [ADDR:]PORT");
        return false;
    }
    return readLineSettings(parser, &request->line, error);
}

bool readFaults(const QCommandLineParser &parser, SimRequest *request, QString *error)
{
    request->options.sumFraming = parser.isSet(QStringLiteral("sum-framing"));
    for (const QString &list : parser.values(QStringLiteral("faults")))
        if (!parseFaultList(list, &request->options.faults, error))
            return false;
    qint64 seed = request->options.seed;
    if (!readNumber(parser, QStringLiteral("seed"), 0, 0xFFFFFFFFLL, &seed, error))
        return false;
    request->options.seed = static_cast<quint32>(seed);
    return true;
}

bool readTimes(const QCommandLineParser &parser, SimRequest *request, QString *error)
{
    constexpr int hourMs = 3600000;
    request->paced = !parser.isSet(QStringLiteral("no-pacing"));
    if (!readInt(parser, QStringLiteral("delay-ms"), 0, hourMs, &request->delayMs, error)
        || !readInt(parser, QStringLiteral("idle-ms"), 1, hourMs, &request->idleMs, error)
        || !readInt(parser, QStringLiteral("turnaround"), 0, hourMs, &request->turnaroundMs, error)
        || !readInt(parser, QStringLiteral("ramp-interval"), 1, hourMs, &request->rampTickMs, error))
        return false;
    if (!parser.isSet(QStringLiteral("seconds")))
        return true;
    bool ok = false;
    const QString text = parser.value(QStringLiteral("seconds"));
    request->seconds = text.toDouble(&ok);
    if (!ok || !(request->seconds > 0 && request->seconds < 1e7)) {
        *error = QStringLiteral("--seconds must be a number of seconds above 0, not '%1'").arg(text);
        return false;
    }
    return true;
}

bool readMemory(const QCommandLineParser &parser, SimRequest *request, QString *error)
{
    for (const QString &text : parser.values(QStringLiteral("preset"))) {
        AreaAssignment assignment;
        if (!parseAreaAssignment(text, &assignment, error))
            return false;
        request->presets.append(assignment);
    }
    for (const QString &text : parser.values(QStringLiteral("ramp"))) {
        AreaRange range;
        if (!parseAreaRange(text, &range, error))
            return false;
        for (int i = 0; i < range.count; ++i)
            request->ramps.append(Ramp{range.memType, range.address - 1 + i});
    }
    return true;
}

bool readRequest(const QCommandLineParser &parser, SimRequest *request, QString *error)
{
    request->stats = parser.isSet(QStringLiteral("stats"));
    return readLine(parser, request, error) && readFaults(parser, request, error)
        && readTimes(parser, request, error) && readMemory(parser, request, error);
}

void presetMemory(PlcMemory &memory, const QVector<AreaAssignment> &presets)
{
    for (const AreaAssignment &assignment : presets) {
        for (int i = 0; i < assignment.values.size(); ++i) {
            const int index = assignment.address - 1 + i;
            if (isBitArea(assignment.memType))
                memory.setBit(assignment.memType, index, assignment.values[i] != 0);
            else
                memory.setWord(assignment.memType, index, assignment.values[i]);
        }
    }
}

// Opens the line and sets the server up; *where names the line for the user.
bool openLine(SimServer *server, const SimRequest &request, QString *where, QString *error)
{
    const bool opened = request.pty ? server->openPty(where, error)
                                    : server->openPort(request.device, request.line, error);
    if (!opened)
        return false;
    if (!request.pty)
        *where = request.device;
    server->setPacing(request.line);
    if (!request.paced)
        server->setPacingBaud(0);
    server->setTurnaroundMs(request.turnaroundMs);
    server->setDelayMs(request.delayMs);
    server->setRamps(request.ramps, request.rampTickMs);
    return true;
}

void waitForStop(double seconds)
{
    const auto begin = std::chrono::steady_clock::now();
    while (!StopSignalGuard::stopRequested()) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        if (seconds > 0 && elapsed.count() >= seconds)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void printStats(const SimStats &s)
{
    printLine(stdout, QStringLiteral("requests %1, replies %2, bad requests %3, attaches %4, reads %5, writes %6, faults %7")
                          .arg(s.requests).arg(s.replies).arg(s.badRequests).arg(s.attaches)
                          .arg(s.reads).arg(s.writes).arg(s.faults));
}

// Starts `server`, says where it serves (`announce` on stdout first, when
// given) and serves until a signal or the duration.
template <class Server>
int serveUntilStopped(Server &server, PlcSimulator &simulator, const SimRequest &request, const QString &where,
                      const QString &announce)
{
    QString error;
    if (!server.start(&error))
        return reportBadInput(command, error);
    if (!announce.isEmpty())
        printLine(stdout, announce);
    printLine(stderr, QStringLiteral("snpx sim: serving on %1 at %2 baud%3%4")
                          .arg(where)
                          .arg(request.line.baud)
                          .arg(request.options.sumFraming ? QStringLiteral(", byte-sum framing") : QString())
                          .arg(request.paced ? QString() : QStringLiteral(", unpaced")));
    waitForStop(request.seconds);
    server.stop();
    if (request.stats)
        printStats(simulator.stats());
    return 0;
}

// Serves one TCP client at a time until a signal or the duration.
int serveTcp(PlcSimulator &simulator, const SimRequest &request)
{
    QString error;
    const HostPort &listen = request.listen;
    TcpSimServer server(&simulator, {request.line, request.delayMs, request.ramps, request.rampTickMs, request.idleMs});
    const QString address = listen.host.isEmpty() ? QStringLiteral("127.0.0.1") : listen.host;
    if (!server.listen(address, listen.port, &error))
        return reportBadInput(command, error);
    return serveUntilStopped(server, simulator, request, QStringLiteral("tcp %1").arg(server.address()),
                             QStringLiteral("tcp: %1").arg(server.address()));
}

// Serves the simulated PLC as the command line asks, until a signal or the duration.
int simulate(const QCommandLineParser &parser)
{
    SimRequest request;
    QString error;
    if (!readRequest(parser, &request, &error))
        return reportBadInput(command, error);

    PlcSimulator simulator(request.options);
    presetMemory(simulator.memory(), request.presets);
    const StopSignalGuard stopGuard;
    if (request.tcp)
        return serveTcp(simulator, request);
    // Opening the port changes its settings: they go back at the end, a second Ctrl-C's too.
    TtySettingsKeeper ttys;
    if (!request.pty)
        ttys.keep(request.device);
    SimServer server(&simulator);
    QString where;
    if (!openLine(&server, request, &where, &error))
        return reportBadInput(command, error);
    return serveUntilStopped(server, simulator, request, where,
                             request.pty ? QStringLiteral("pty: %1").arg(where) : QString());
}

} // namespace

int runSimCommand(const QStringList &arguments)
{
    return runCommand(arguments.isEmpty() ? QStringList{command} : arguments, command, addOptions, simulate,
                      false, QStringLiteral("(--pty | --port DEVICE | --tcp [ADDR:]PORT)"));
}
