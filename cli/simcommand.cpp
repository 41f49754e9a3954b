#include "simcommand.h"

#include "areaaddress.h"
#include "commandinput.h"
#include "faultlist.h"
#include "plcsimulator.h"
#include "linesettingoptions.h"
#include "simserver.h"
#include "hostport.h"
#include "stopsignals.h"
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

const char usage[] =
    "Usage: snpx sim (--pty | --port DEVICE | --tcp [ADDR:]PORT) [options]\n"
    "Simulates a PLC on a serial line: answers the driver's requests from its own memory.\n"
    "\n"
    "  --pty                    open a pseudo-terminal; its slave path is printed first ('pty: PATH')\n"
    "  --port DEVICE            serve on a serial port\n"
    "  --tcp [ADDR:]PORT        serve one TCP client at a time (on 127.0.0.1 unless ADDR; PORT 0: any);\n"
    "                           the address is printed first ('tcp: ADDR:PORT')\n"
    "  --idle-ms N              --tcp: a client silent this long makes way for a waiting one (default 10000)\n"
    "  --baud N                 line speed and reply pacing (default 19200)\n"
    "  --no-pacing              reply at once, whatever the line speed (for throughput work)\n"
    "  --turnaround MS          the PLC's time between a request and its reply (default 0)\n"
    "  --parity none|even|odd   or n, e, o (default odd)\n"
    "  --data-bits 5..8         (default 8)\n"
    "  --stop-bits 1|2          (default 1)\n"
    "  --sum-framing            requests come in byte-sum framing\n"
    "  --faults LIST            e.g. drop=0.1,corrupt=0.05,truncate=0,append=0,delay=0,reject-attach=0\n"
    "  --delay-ms N             how long a delayed reply is held back (default 2000)\n"
    "  --seed N                 seed of the fault choices (default 1)\n"
    "  --preset AREA=VALUES     e.g. %R1=5, %R1=1,2,3, %Q3=1 (repeatable)\n"
    "  --ramp AREA[:COUNT]      a word counts up, a bit toggles (repeatable)\n"
    "  --ramp-interval MS       ramp tick (default 500)\n"
    "  --seconds N              stop after this long (default: until SIGINT or SIGTERM);\n"
    "                           --duration N is the same\n"
    "  --stats                  print the counters at the end\n"
    "  --version                the version\n"
    "  -h, --help               this text\n";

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
    parser->addOption({{QStringLiteral("h"), QStringLiteral("help")}, QString()});
    parser->addOption({QStringLiteral("pty"), QString()});
    parser->addOption({QStringLiteral("port"), QString(), QStringLiteral("device")});
    parser->addOption({QStringLiteral("tcp"), QString(), QStringLiteral("address")});
    addLineSettingOptions(parser);
    parser->addOption({QStringLiteral("sum-framing"), QString()});
    parser->addOption({QStringLiteral("faults"), QString(), QStringLiteral("list")});
    parser->addOption({QStringLiteral("delay-ms"), QString(), QStringLiteral("ms")});
    parser->addOption({QStringLiteral("idle-ms"), QString(), QStringLiteral("ms")});
    parser->addOption({QStringLiteral("no-pacing"), QString()});
    parser->addOption({QStringLiteral("turnaround"), QString(), QStringLiteral("ms")});
    parser->addOption({QStringLiteral("seed"), QString(), QStringLiteral("n")});
    parser->addOption({QStringLiteral("preset"), QString(), QStringLiteral("assignment")});
    parser->addOption({QStringLiteral("ramp"), QString(), QStringLiteral("area")});
    parser->addOption({QStringLiteral("ramp-interval"), QString(), QStringLiteral("ms")});
    parser->addOption({{QStringLiteral("seconds"), QStringLiteral("duration")}, QString(), QStringLiteral("seconds")});
    parser->addOption({QStringLiteral("version"), QString()});
    parser->addOption({QStringLiteral("stats"), QString()});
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
    StopSignalGuard signalGuard;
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

} // namespace

int runSimCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    addOptions(&parser);
    QString error;
    if (!parseCommandLine(&parser, arguments.isEmpty() ? QStringList{command} : arguments, &error))
        return reportBadInput(command, error);
    if (wantsHelp(parser)) {
        std::fputs(usage, stdout);
        std::fflush(stdout);
        return 0;
    }
    if (wantsVersion(parser))
        return printVersion();
    SimRequest request;
    if (!readRequest(parser, &request, &error))
        return reportBadInput(command, error);

    PlcSimulator simulator(request.options);
    presetMemory(simulator.memory(), request.presets);
    if (request.tcp)
        return serveTcp(simulator, request);
    SimServer server(&simulator);
    QString where;
    if (!openLine(&server, request, &where, &error))
        return reportBadInput(command, error);
    return serveUntilStopped(server, simulator, request, where,
                             request.pty ? QStringLiteral("pty: %1").arg(where) : QString());
}
