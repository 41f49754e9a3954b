#include "tapcommand.h"

#include "analyseroptions.h"
#include "commandline.h"
#include "linewatch.h"
#include "networkoptions.h"
#include "ptyline.h"
#include "stopsignals.h"
#include "ttysettingskeeper.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

const QString tapName = QStringLiteral("tap");
const QString sniffName = QStringLiteral("sniff");
constexpr qint64 usPerMs = 1000;

void addTapOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QString::fromLatin1(
        "Passes the bytes between a panel and a PLC through unchanged and shows every frame with its time,\n"
        "sender, decode, the gap before it and the PLC's turnaround. Both lines have the same settings.\n"
        "With --pty the panel side is a new pseudo-terminal, its path printed first ('pty: PATH').\n"
        "A LINE is %1.").arg(QLatin1String(lineNameForms)));
    parser->addOption({QStringLiteral("panel"), QStringLiteral("The line to the panel."), QStringLiteral("line")});
    parser->addOption({QStringLiteral("pty"), QStringLiteral("Make the panel side a new pseudo-terminal.")});
    parser->addOption({QStringLiteral("plc"), QStringLiteral("The line to the PLC."), QStringLiteral("line")});
    addAnalysisOptions(parser);
    addWatchOptions(parser);
    addVersionOption(parser);
}

void addSniffOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QString::fromLatin1(
        "Listens to a line on which requests and replies share one receiver (a two-wire line) and shows\n"
        "every frame, telling requests from replies by their start bytes and lengths. Sends nothing.\n"
        "A LINE is %1.").arg(QLatin1String(lineNameForms)));
    parser->addOption({QStringLiteral("port"), QStringLiteral("The line to listen to."), QStringLiteral("line")});
    addAnalysisOptions(parser);
    addWatchOptions(parser);
    addVersionOption(parser);
}

// Opens the line the option names; null when it cannot, with the exit status in *status
// (reported: bad input names the option). A serial port's settings are kept in *ttys.
std::unique_ptr<Line> openLine(const QCommandLineParser &parser, const QString &option, const LineSettings &settings,
                               const QString &command, TtySettingsKeeper *ttys, int *status)
{
    LineOptions options;
    options.settings = settings;
    QString error;
    if (!parseLineName(parser.value(option), &options, &error)) {
        *status = reportBadInput(command, QStringLiteral("--%1: %2").arg(option, error));
        return nullptr;
    }
    ttys->keep(options);
    std::unique_ptr<Line> line = makeLine(options);
    LineError failure;
    if (!line->open(&failure)) {
        *status = reportOpenFailure(command, options, failure.text);
        return nullptr;
    }
    return line;
}

// The pty's path comes first, so that whoever started the tap can point a panel at it.
void announcePty(const QString &path, bool json)
{
    const QByteArray text = json ? QJsonDocument(QJsonObject{{QStringLiteral("pty"), path}}).toJson(QJsonDocument::Compact)
                                 : QStringLiteral("pty: %1").arg(path).toLocal8Bit();
    std::fprintf(stdout, "%s\n", text.constData());
    std::fflush(stdout);
}

// `ready`, when given, goes to stderr once the lines are open and a stop signal ends the
// watch cleanly: whoever plays traffic to a sniffer knows from then on that none is lost.
int watch(const AnalysisRequest &request, Line *panel, Line *plc, const QString &command, const QString &ready = QString())
{
    std::unique_ptr<FrameAnalysis> analysis;
    QString error;
    if (!startAnalysis(request, command, QDateTime::currentMSecsSinceEpoch() * 1000, &analysis, &error))
        return reportBadInput(command, error);
    WatchPlan plan;
    plan.panel = panel;
    plan.plc = plc;
    plan.seconds = request.seconds;
    // A frame ends after the character format's quiet, or a line's own longer one: a network
    // line adds its jitter, so that a reply the network delivers in pieces stays one frame.
    plan.silenceUs = silenceUs(request.line);
    for (const Line *line : {panel, plc}) {
        if (line)
            plan.silenceUs = std::max(plan.silenceUs, qint64(line->endOfReplyGapMs()) * usPerMs);
    }
    plan.stopRequested = &StopSignalGuard::stopRequested;
    if (!ready.isEmpty()) {
        std::fprintf(stderr, "snpx %s: %s\n", command.toLocal8Bit().constData(), ready.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    return watchLines(plan, analysis.get(), command);
}

int tap(const QCommandLineParser &parser)
{
    AnalysisRequest request;
    QString error;
    if (!readAnalysisOptions(parser, &request, &error))
        return reportBadInput(tapName, error);
    const bool pty = parser.isSet(QStringLiteral("pty"));
    if (pty == parser.isSet(QStringLiteral("panel")))
        return reportBadInput(tapName, QStringLiteral("give exactly one of --panel LINE and --pty"));
    if (parser.value(QStringLiteral("plc")).isEmpty())
        return reportBadInput(tapName, QStringLiteral("give the PLC's line with --plc LINE"));
    int status = 0;
    const StopSignalGuard stopGuard;
    TtySettingsKeeper ttys;
    std::unique_ptr<Line> plc = openLine(parser, QStringLiteral("plc"), request.line, tapName, &ttys, &status);
    if (!plc)
        return status;
    std::unique_ptr<Line> panel;
    if (pty) {
        auto ptyLine = std::make_unique<PtyLine>();
        LineError failure;
        if (!ptyLine->open(&failure))
            return reportBadInput(tapName, failure.text);
        announcePty(ptyLine->slavePath(), request.output.json);
        panel = std::move(ptyLine);
    } else {
        panel = openLine(parser, QStringLiteral("panel"), request.line, tapName, &ttys, &status);
        if (!panel)
            return status;
    }
    return watch(request, panel.get(), plc.get(), tapName);
}

int sniff(const QCommandLineParser &parser)
{
    AnalysisRequest request;
    QString error;
    if (!readAnalysisOptions(parser, &request, &error))
        return reportBadInput(sniffName, error);
    if (parser.value(QStringLiteral("port")).isEmpty())
        return reportBadInput(sniffName, QStringLiteral("give the line to listen to with --port LINE"));
    int status = 0;
    const StopSignalGuard stopGuard;
    TtySettingsKeeper ttys;
    std::unique_ptr<Line> line = openLine(parser, QStringLiteral("port"), request.line, sniffName, &ttys, &status);
    if (!line)
        return status;
    return watch(request, nullptr, line.get(), sniffName,
                 QStringLiteral("listening on %1 at %2 baud").arg(parser.value(QStringLiteral("port"))).arg(request.line.baud));
}

} // namespace

int runTapCommand(const QStringList &arguments) { return runCommand(arguments, tapName, addTapOptions, tap); }

int runSniffCommand(const QStringList &arguments) { return runCommand(arguments, sniffName, addSniffOptions, sniff); }
