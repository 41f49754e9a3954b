/*
 * Turns one capture or poll log into an HTML page. runReportCommand hands addOptions and report to
 * runCommand, and report then works in a fixed order: check the arguments, read the input, let
 * readSource fill a ReportSource, build the model and write the page. Each step that fails ends
 * the command through reportBadInput, so the output file is touched only once the whole model
 * exists. The closing summary goes to stderr.
 */
#include "reportcommand.h"

#include "commandline.h"
#include "reportcapture.h"
#include "reporthtml.h"
#include "reportlog.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <cstdio>

namespace {

const QString command = QStringLiteral("report");
// Larger than an hour's log of a fast line many times over.
constexpr qint64 maxInputBytes = 1024LL * 1024 * 1024;

void addOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QStringLiteral(
        "Writes one self-contained HTML page of a capture (the pcap of 'snpx tap', 'sniff' or 'decode') or\n"
        "of a poll log ('snpx poll --log FILE --log-format json'): the line's timeline, the distributions,\n"
        "the values over time and the figures. The line settings are those of a capture; a log holds its own."));
    parser->addHelpOption();
    addVersionOption(parser);
    parser->addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The page to write."),
                       QStringLiteral("file")});
    addLineSettingOptions(parser);
    parser->addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("The capture or the poll log ('-': standard input)."));
}

// The content decides the kind of input, not the file name. A poll log returns before the line
// options are read, because it brings its own settings; only a capture needs them.
bool readSource(const QByteArray &content, const QCommandLineParser &parser, ReportSource *source, QString *error)
{
    if (looksLikePollLog(content))
        return readPollLog(content, source, error);
    QVector<CaptureRecord> records;
    QStringList skipped;
    LineSettings line;
    if (!readLineSettings(parser, &line, error))
        return false;
    if (!readReportCapture(content, &records, &skipped, error)) {
        // This matches the start of readReportCapture's message, so the two texts must change
        // together. Other errors pass through as they are.
        if (error->startsWith(QLatin1String("not a capture")))
            *error = QStringLiteral("neither a capture (pcap, pcapng) nor a poll log ('snpx poll --log FILE --log-format json')");
        return false;
    }
    *source = reportFromCapture(records, line);
    source->lineFrom = QStringLiteral("the command line");
    // The assignment above replaces the whole source, so these fields are set after it. What the
    // capture reader skipped goes ahead of what reportFromCapture added.
    source->skipped = skipped + source->skipped;
    return true;
}

bool writePage(const QString &path, const QByteArray &page, QString *error)
{
    // Whole or not at all: a failed write leaves no half a page behind.
    QSaveFile file(path);
    // The order counts: nothing is written unless the open worked, and the target is replaced only
    // by commit(). A short write returns before commit, and QSaveFile then discards its temporary
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit()) {
        *error = QStringLiteral("cannot write '%1': %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

int report(const QCommandLineParser &parser)
{
    const QStringList inputs = parser.positionalArguments();
    if (inputs.size() != 1)
        return reportBadInput(command, inputs.isEmpty() ? QStringLiteral("give the INPUT to report on")
                                                        : QStringLiteral("give one INPUT, not %1").arg(inputs.size()));
    const QString output = parser.value(QStringLiteral("output"));
    if (output.isEmpty())
        return reportBadInput(command, QStringLiteral("give the page to write with -o FILE"));
    const QString path = inputs.constFirst();
    QString error;
    QByteArray content;
    ReportSource source;
    if (!readInputFile(path, maxInputBytes, &content, &error))
        return reportBadInput(command, error);
    if (!readSource(content, parser, &source, &error))
        return reportBadInput(command, QStringLiteral("'%1': %2").arg(path, error));
    // The source is filled by now, so the raw input, which may be large, is let go before the
    // model and the page take their memory.
    content.clear();
    source.inputName = path == QLatin1String("-") ? QStringLiteral("standard input") : QFileInfo(path).fileName();
    const ReportModel model = buildReportModel(source);
    if (!writePage(output, reportHtml(model), &error))
        return reportBadInput(command, error);
    // spanUs is in microseconds: 2500000 prints as 2.500 s. The skipped lines follow only when
    // there are some.
    std::fprintf(stderr, "%s: %d exchanges, %d with a fault, over %.3f s%s\n", output.toLocal8Bit().constData(),
                 static_cast<int>(model.exchanges.size()), model.faults, model.spanUs / 1e6,
                 source.skipped.isEmpty() ? "" : "; skipped:");
    for (const QString &line : source.skipped)
        std::fprintf(stderr, "  %s\n", line.toLocal8Bit().constData());
    return 0;
}

} // namespace

int runReportCommand(const QStringList &arguments) { return runCommand(arguments, command, addOptions, report, true); }
