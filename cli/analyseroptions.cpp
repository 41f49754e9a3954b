/*
 * Carries the analysis options from the command line to a running FrameAnalysis. The add functions
 * define the options before parsing, readAnalysisOptions() turns the parsed values into an
 * AnalysisRequest, and startAnalysis() builds the analysis from that request. A step that fails
 * returns false and leaves the reason in *error.
 */
#include "analyseroptions.h"

#include "commandinput.h"

#include <memory>

void addAnalysisOptions(QCommandLineParser *parser)
{
    parser->addHelpOption();
    parser->addOption({QStringLiteral("json"), QStringLiteral("One JSON object per frame, and the figures as the last.")});
    parser->addOption({QStringLiteral("pcap"), QStringLiteral("Also write the frames to this capture file (user link type 147)."),
                       QStringLiteral("file")});
    parser->addOption({QStringLiteral("no-figures"), QStringLiteral("Leave out the figures at the end.")});
    addLineSettingOptions(parser);
}

void addWatchOptions(QCommandLineParser *parser)
{
    parser->addOption({QStringLiteral("seconds"),
                       QStringLiteral("Stop after this many seconds (default: at SIGINT or SIGTERM)."), QStringLiteral("n")});
}

bool readAnalysisOptions(const QCommandLineParser &parser, AnalysisRequest *request, QString *error)
{
    // The line settings come first because charUs() below is computed from them.
    if (!readLineSettings(parser, &request->line, error))
        return false;
    request->output.json = parser.isSet(QStringLiteral("json"));
    request->output.figures = !parser.isSet(QStringLiteral("no-figures"));
    request->output.charUs = request->line.charUs();
    request->pcapPath = parser.value(QStringLiteral("pcap"));
    // An empty path means no capture in startAnalysis(), so an empty --pcap value is refused here
    // instead of being silently ignored.
    if (parser.isSet(QStringLiteral("pcap")) && request->pcapPath.isEmpty()) {
        *error = QStringLiteral("--pcap needs a file name");
        return false;
    }
    // Qt prints a warning when isSet() is asked about an undefined option, hence the look at
    // optionNames(). Without --seconds the request keeps its 0.
    constexpr qint64 maxSeconds = 31536000;   // a year
    // Only the watching commands define --seconds; optionNames() lists what was given.
    return !parser.optionNames().contains(QStringLiteral("seconds"))
        || readNumber(parser, QStringLiteral("seconds"), 1, maxSeconds, &request->seconds, error);
}

bool startAnalysis(const AnalysisRequest &request, const QString &command, qint64 epochUs,
                   std::unique_ptr<FrameAnalysis> *analysis, QString *error)
{
    // The request is const, so the command name goes into a copy.
    AnalysisOutput output = request.output;
    output.command = command;
    auto made = std::make_unique<FrameAnalysis>(output);
    // On failure the new object is destroyed and *analysis stays as it was.
    if (!request.pcapPath.isEmpty() && !made->openCapture(request.pcapPath, epochUs, error))
        return false;
    *analysis = std::move(made);
    return true;
}
