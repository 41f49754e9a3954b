/*
 * Defines the option groups of the subcommands, reads them back into SessionOptions and area
 * ranges, and runs a command from its arguments to its exit status. Each group has an add
 * function, called before parsing, and most have a read function, called after it on the same
 * parser. runCommand() ties these together: it lets the command add its options, parses, answers
 * help and version requests, and leaves reading the values to the command's body. Readers stop at
 * the first bad value and leave its message in *error.
 */
#include "commandline.h"

#include "driverlibrary.h"
#include "framebytes.h"
#include "replytimeout.h"

#include <cstdio>

void printHelp(const QCommandLineParser &parser, const QString &command, const QString &lead)
{
    QString text = parser.helpText();
    // The parser names the executable by its path; show the subcommand instead (and `lead`),
    // and keep the arguments it names after the options.
    const int lineEnd = text.indexOf(QLatin1Char('\n'));
    // For example, "Usage: /opt/snpx [options] file" becomes "Usage: snpx decode [options] file"
    // when the command is decode. A match after the first line is not used, because replacing up
    // to it would swallow other help text; the whole usage line is replaced instead.
    const int options = text.indexOf(QLatin1String(" [options]"));
    if (text.startsWith(QLatin1String("Usage:")) && lineEnd > 0)
        text.replace(0, options >= 0 && options < lineEnd ? options : lineEnd,
                     QStringLiteral("Usage: snpx %1").arg(command) + (lead.isEmpty() ? QString() : QLatin1Char(' ') + lead));
    std::fprintf(stdout, "%s", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

void addLineOptions(QCommandLineParser *parser) { addLineSettingOptions(parser); }

void addLinkOptions(QCommandLineParser *parser)
{
    // A default-constructed SessionOptions supplies the number shown in the help, so the text
    // follows the real default.
    const SessionOptions defaults;
    parser->addOption({QStringLiteral("block-size"),
                       QStringLiteral("Largest request: words, or bytes of a bit area (1..%1, default %2).")
                           .arg(snpx::kMaxWordsPerWrite).arg(defaults.blockSize),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("sum-framing"), QStringLiteral("Send requests in byte-sum framing (no attach).")});
    parser->addOption({QStringLiteral("library"),
                       QStringLiteral("Driver library to load (default: libsnpxdriver.so beside snpx)."),
                       QStringLiteral("path")});
}

void addRetryOptions(QCommandLineParser *parser)
{
    // Only the retry default is taken from here; the timeout's help text is built from
    // replyMarginMs.
    const SessionOptions defaults;
    parser->addOption({QStringLiteral("retries"),
                       QStringLiteral("Failed replies tolerated before a request is given up (default %1).")
                           .arg(defaults.retryLimit),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("timeout"),
                       QStringLiteral("Reply timeout in ms (default: the request's and reply's time on the line "
                                      "at --baud, plus %1).").arg(replyMarginMs),
                       QStringLiteral("ms")});
    parser->addOption({QStringLiteral("late-reply-window"),
                       QStringLiteral("Quiet the line must keep, after an exchange without a good reply and at the "
                                      "start, before the next request goes out (default: the reply timeout)."),
                       QStringLiteral("ms")});
    parser->addOption({QStringLiteral("unpaced"),
                       QStringLiteral("The line delivers bytes at once, not at --baud (an unpaced simulator): "
                                      "replies are not checked against the request's time on the wire.")});
}

void addVersionOption(QCommandLineParser *parser)
{
    parser->addOption({QStringLiteral("version"), QStringLiteral("Show the version and exit.")});
}

void addReadOptions(QCommandLineParser *parser)
{
    parser->addOption({QStringLiteral("read"),
                       QStringLiteral("Variable to poll, e.g. %R1:10, %M1:16, %AI3 (repeatable)."),
                       QStringLiteral("range")});
}

bool readLineOptions(const QCommandLineParser &parser, LineOptions *line, QString *error)
{
    return readLineSettings(parser, &line->settings, error);
}

bool readLinkOptions(const QCommandLineParser &parser, SessionOptions *options, QString *error)
{
    // Overwrites whatever the caller had set, whereas an absent --block-size keeps the caller's
    // value.
    options->sumFraming = parser.isSet(QStringLiteral("sum-framing"));
    return readInt(parser, QStringLiteral("block-size"), 1, snpx::kMaxWordsPerWrite, &options->blockSize, error)
        && readLineOptions(parser, &options->line, error);
}

bool readRetryOptions(const QCommandLineParser &parser, SessionOptions *options, QString *error)
{
    // The option can only switch this on: a true already set by the caller survives when --unpaced
    // is absent.
    options->line.unpaced = options->line.unpaced || parser.isSet(QStringLiteral("unpaced"));
    // Zero retries is valid, but both times must be at least 1 ms and at most 600000 ms, ten
    // minutes. An absent option leaves its field unchanged, so the caller's defaults hold.
    return readInt(parser, QStringLiteral("retries"), 0, 1000, &options->retryLimit, error)
        && readInt(parser, QStringLiteral("timeout"), 1, 600000, &options->replyTimeoutMs, error)
        && readInt(parser, QStringLiteral("late-reply-window"), 1, 600000, &options->lateReplyWindowMs, error);
}

// Appends the ranges in the order given and keeps repeated ones. Without --read it succeeds and
// adds nothing, so a command that needs at least one must check for that itself. After a failure,
// the ranges before the bad one remain in *reads.
bool readReadOptions(const QCommandLineParser &parser, QVector<AreaRange> *reads, QString *error)
{
    for (const QString &text : parser.values(QStringLiteral("read"))) {
        AreaRange range;
        // The parser's message may not say which --read was wrong, so withInput() adds the option
        // and its text.
        if (!parseAreaRange(text.trimmed(), &range, error)) {
            *error = withInput(QStringLiteral("--read"), text, *error);
            return false;
        }
        reads->append(range);
    }
    return true;
}

QString withInput(const QString &option, const QString &text, const QString &message)
{
    // With the text "%R0", the message "bad address" becomes "--read '%R0': bad address", while
    // one that already contains %R0 is returned unchanged. Blank text counts as contained, so its
    // message is not extended either.
    if (message.contains(text.trimmed()))
        return message;
    return QStringLiteral("%1 '%2': %3").arg(option, text, message);
}

QString libraryPath(const QCommandLineParser &parser)
{
    // The path is returned as typed; whether a library exists there is not checked here.
    if (parser.isSet(QStringLiteral("library")))
        return parser.value(QStringLiteral("library"));
    return DriverLibrary::defaultPath();
}

// The parser lives only for this call, so body must not keep a reference to it. Option values are
// not checked before body runs; only unknown options, missing values and stray arguments are
// caught here.
int runCommand(const QStringList &arguments, const QString &command, void (*addOptions)(QCommandLineParser *),
               int (*body)(const QCommandLineParser &), bool takesInputs, const QString &lead)
{
    QCommandLineParser parser;
    addOptions(&parser);
    QString error;
    if (!parseCommandLine(&parser, arguments, &error, takesInputs))
        return reportBadInput(command, error);
    // Help is answered before the version and before body reads any value, so "--retries x --help"
    // still prints the help. An unknown option has already ended the command by then, even with
    // --help beside it.
    if (wantsHelp(parser)) {
        printHelp(parser, command, lead);
        return 0;
    }
    if (wantsVersion(parser))
        return printVersion();
    return body(parser);
}
