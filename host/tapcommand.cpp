#include "tapcommand.h"

#include "analyseroptions.h"
#include "commandline.h"
#include "linewatch.h"
#include "ptyline.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cstdio>

namespace {

const QString tapName = QStringLiteral("tap");
const QString sniffName = QStringLiteral("sniff");

void addTapOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QStringLiteral(
        "Passes the bytes between a panel and a PLC through unchanged and shows every frame with its time,\n"
        "sender, decode, the gap before it and the PLC's turnaround. Both lines have the same settings.\n"
        "With --pty the panel side is a new pseudo-terminal, its path printed first ('pty: PATH')."));
    parser->addOption({QStringLiteral("panel"), QStringLiteral("The line to the panel."), QStringLiteral("line")});
    parser->addOption({QStringLiteral("pty"), QStringLiteral("Make the panel side a new pseudo-terminal.")});
    parser->addOption({QStringLiteral("plc"), QStringLiteral("The line to the PLC."), QStringLiteral("line")});
    addAnalysisOptions(parser);
    addWatchOptions(parser);
}

void addSniffOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QStringLiteral(
        "Listens to a line on which requests and replies share one receiver (a two-wire line) and shows\n"
        "every frame, telling requests from replies by their start bytes and lengths. Sends nothing."));
    parser->addOption({QStringLiteral("port"), QStringLiteral("The line to listen to."), QStringLiteral("line")});
    addAnalysisOptions(parser);
    addWatchOptions(parser);
}

std::unique_ptr<Line> openLine(const QString &device, const LineSettings &settings, QString *error)
{
    LineOptions options;
    options.device = device;
    options.settings = settings;
    std::unique_ptr<Line> line = makeLine(options);
    if (!line->open(error))
        return nullptr;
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

int watch(const AnalysisRequest &request, Line *panel, Line *plc, const QString &command)
{
    std::unique_ptr<FrameAnalysis> analysis;
    QString error;
    if (!startAnalysis(request, QDateTime::currentMSecsSinceEpoch() * 1000, &analysis, &error))
        return reportBadInput(command, error);
    WatchPlan plan;
    plan.panel = panel;
    plan.plc = plc;
    plan.seconds = request.seconds;
    plan.silenceUs = silenceUs(request.line);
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
    std::unique_ptr<Line> plc = openLine(parser.value(QStringLiteral("plc")), request.line, &error);
    if (!plc)
        return reportBadInput(tapName, error);
    std::unique_ptr<Line> panel;
    if (pty) {
        auto ptyLine = std::make_unique<PtyLine>();
        if (!ptyLine->open(&error))
            return reportBadInput(tapName, error);
        announcePty(ptyLine->slavePath(), request.output.json);
        panel = std::move(ptyLine);
    } else {
        panel = openLine(parser.value(QStringLiteral("panel")), request.line, &error);
        if (!panel)
            return reportBadInput(tapName, error);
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
    std::unique_ptr<Line> line = openLine(parser.value(QStringLiteral("port")), request.line, &error);
    if (!line)
        return reportBadInput(sniffName, error);
    return watch(request, nullptr, line.get(), sniffName);
}

} // namespace

int runTapCommand(const QStringList &arguments) { return runCommand(arguments, tapName, addTapOptions, tap); }

int runSniffCommand(const QStringList &arguments) { return runCommand(arguments, sniffName, addSniffOptions, sniff); }
