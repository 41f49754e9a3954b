/*
 * Takes one capture from the command line to a decoded listing. decode() checks the arguments,
 * loads the whole input into memory, has it split into chunks and feeds them in order to a single
 * analysis object, which writes the result. Failures up to the start of the analysis go through
 * reportBadInput; after that only a failed write changes the exit status, to 1.
 */
#include "decodecommand.h"

#include "analyseroptions.h"
#include "captureinput.h"
#include "commandline.h"
#include "linewatch.h"

#include <QtCore/QDateTime>

#include <cstdio>
#include <memory>

namespace {

const QString command = QStringLiteral("decode");
// A capture larger than this is not a line's worth of frames.
constexpr qint64 maxCaptureBytes = 256LL * 1024 * 1024;

void addOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QStringLiteral(
        "Decodes the frames of a captured line: a capture file of 'snpx tap', 'snpx sniff' or\n"
        "'--pcap' (pcap, or pcapng as Wireshark saves it), trace lines of 'snpx poll --trace' or of\n"
        "'snpx tap', plain hex text, or the raw bytes of the line ('-' reads standard input)."));
    addAnalysisOptions(parser);
    addVersionOption(parser);
    parser->addOption({QStringLiteral("format"), QStringLiteral("auto, pcap (pcap or pcapng), trace, hex or raw (default auto)."),
                       QStringLiteral("format")});
    parser->addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The capture."));
}

int decode(const QCommandLineParser &parser)
{
    // The options are parsed before any input is read, so a mistyped one is reported without
    // waiting for standard input to end.
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return reportBadInput(command, files.isEmpty() ? QStringLiteral("give the capture FILE to decode")
                                                       : QStringLiteral("give one capture FILE, not %1").arg(files.size()));
    AnalysisRequest request;
    QString error;
    if (!readAnalysisOptions(parser, &request, &error))
        return reportBadInput(command, error);
    CaptureFormat format = CaptureFormat::Auto;
    if (parser.isSet(QStringLiteral("format")) && !parseCaptureFormat(parser.value(QStringLiteral("format")), &format))
        return reportBadInput(command, QStringLiteral("--format '%1': use auto, pcap, trace, hex or raw").arg(parser.value(QStringLiteral("format"))));
    const QString path = files.constFirst();
    QByteArray content;
    Capture capture;
    if (!readInputFile(path, maxCaptureBytes, &content, &error))
        return reportBadInput(command, error);
    if (!readCapture(content, format, &capture, &error))
        return reportBadInput(command, QStringLiteral("'%1': %2").arg(path, error));

    // Known only once the capture is read, and needed before startAnalysis() takes the request.
    request.output.timed = capture.timed;
    std::unique_ptr<FrameAnalysis> analysis;
    // A capture file keeps its own times; a capture without them is dated now.
    const qint64 epochUs = capture.epochUs >= 0 ? capture.epochUs : QDateTime::currentMSecsSinceEpoch() * 1000;
    if (!startAnalysis(request, command, epochUs, &analysis, &error))
        return reportBadInput(command, error);
    const qint64 silence = silenceUs(request.line);
    for (const CaptureChunk &chunk : capture.chunks) {
        // The gap before a chunk is told first, at the chunk's own time, and its bytes follow.
        // Without times there is no gap to measure, so idle() is skipped.
        if (capture.timed)
            analysis->idle(chunk.timeUs, silence);
        analysis->feed(chunk.stream, chunk.bytes, chunk.timeUs);
        // The flush comes before the next chunk is fed, so the bytes of a burst are not held back
        // to be joined with later ones.
        if (chunk.burst)
            analysis->flush(chunk.stream);
    }
    const bool written = analysis->finish();
    // Printed after finish(), so the warning follows the listing; it does not change the exit
    // status.
    if (!capture.warning.isEmpty()) {
        std::fprintf(stderr, "snpx decode: '%s': %s\n", path.toLocal8Bit().constData(), capture.warning.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    return written ? 0 : 1;
}

} // namespace

int runDecodeCommand(const QStringList &arguments) { return runCommand(arguments, command, addOptions, decode, true); }
