/*
 * Gives the subcommands a shared way to declare, parse and check their options. A command adds its
 * options, calls beginCommand(), and then has the read functions fill its structures. Failures
 * travel back as false with a message, which reportBadInput() prints and turns into an exit
 * status.
 */
#include "commandline.h"

#include "driverlibrary.h"

#include <cstdio>

int reportBadInput(const QString &command, const QString &message)
{
    // Line breaks become blanks, so one error stays one line on stderr. Both texts go into a
    // single arg() call, so a %1 inside the message is not taken for a placeholder.
    const QString line = QStringLiteral("snpx %1: %2").arg(command, QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return exitBadInput;
}

bool parseCommandLine(QCommandLineParser *parser, const QStringList &arguments, QString *error)
{
    // Makes -baud mean --baud; by default the parser would read it as the short options b, a, u
    // and d.
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser->parse(arguments)) {
        *error = parser->errorText();
        return false;
    }
    // Stray words are forgiven when help is asked for, so that the help still appears.
    if (!parser->positionalArguments().isEmpty() && !wantsHelp(*parser)) {
        *error = QStringLiteral("unexpected argument '%1'").arg(parser->positionalArguments().constFirst());
        return false;
    }
    return true;
}

bool wantsHelp(const QCommandLineParser &parser)
{
    // optionNames() lists what was found on the command line and can be searched for any name,
    // while isSet() warns about an option that was never declared.
    return parser.isSet(QStringLiteral("help")) || parser.optionNames().contains(QStringLiteral("help-all"));
}

void printHelp(const QCommandLineParser &parser, const QString &command)
{
    QString text = parser.helpText();
    // The parser names the executable by its path; show the subcommand instead.
    const int lineEnd = text.indexOf(QLatin1Char('\n'));
    // Only the first line is replaced, and only if it has the expected start; any other text is
    // printed as it is.
    if (text.startsWith(QLatin1String("Usage:")) && lineEnd > 0)
        text.replace(0, lineEnd, QStringLiteral("Usage: snpx %1 [options]").arg(command));
    std::fprintf(stdout, "%s", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

void addLineOptions(QCommandLineParser *parser)
{
    // The defaults here are only words in the help: the parser is given none, so an option left
    // out keeps what the caller's structure holds. Change both together.
    parser->addOption({QStringLiteral("baud"), QStringLiteral("Line speed (default 19200)."), QStringLiteral("rate")});
    parser->addOption({QStringLiteral("parity"), QStringLiteral("Parity: none, even or odd (default odd)."),
                       QStringLiteral("parity")});
    parser->addOption({QStringLiteral("data-bits"), QStringLiteral("Data bits, 5 to 8 (default 8)."), QStringLiteral("n")});
    parser->addOption({QStringLiteral("stop-bits"), QStringLiteral("Stop bits, 1 or 2 (default 1)."), QStringLiteral("n")});
}

void addLinkOptions(QCommandLineParser *parser)
{
    // The range in this text is enforced in readLinkOptions(), so the two must agree.
    parser->addOption({QStringLiteral("block-size"),
                       QStringLiteral("Largest request: words, or bytes of a bit area (1..123, default 32)."),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("retries"),
                       QStringLiteral("Failed replies tolerated before a request is given up (default 2)."),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("timeout"), QStringLiteral("Reply timeout in ms (default 500)."), QStringLiteral("ms")});
    parser->addOption({QStringLiteral("sum-framing"), QStringLiteral("Send requests in byte-sum framing (no attach).")});
    parser->addOption({QStringLiteral("library"),
                       QStringLiteral("Driver library to load (default: libsnpxdriver.so beside snpx)."),
                       QStringLiteral("path")});
}

void addReadOptions(QCommandLineParser *parser)
{
    parser->addOption({QStringLiteral("read"),
                       QStringLiteral("Variable to poll, e.g. %R1:10, %M1:16, %AI3 (repeatable)."),
                       QStringLiteral("range")});
}

bool readNumber(const QCommandLineParser &parser, const QString &name, qint64 min, qint64 max, qint64 *value,
                QString *error)
{
    // An absent option is a success that leaves *value alone, which is how the caller's defaults
    // survive.
    if (!parser.isSet(name))
        return true;
    const QString text = parser.value(name).trimmed();
    bool ok = false;
    // Base 10 is fixed: "010" is ten, and "0x10" is refused.
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok || number < min || number > max) {
        *error = QStringLiteral("--%1 must be a number from %2 to %3, not '%4'").arg(name).arg(min).arg(max).arg(text);
        return false;
    }
    *value = number;
    return true;
}

namespace {

bool readInt(const QCommandLineParser &parser, const QString &name, int min, int max, int *value, QString *error)
{
    // Starts from the present value, so an absent option writes the same number back. The
    // narrowing below loses nothing, as an accepted number lies between two ints.
    qint64 number = *value;
    if (!readNumber(parser, name, min, max, &number, error))
        return false;
    *value = static_cast<int>(number);
    return true;
}

} // namespace

bool readLineOptions(const QCommandLineParser &parser, LineOptions *line, QString *error)
{
    // Stops at the first bad option, whose message is the one reported; values read before it are
    // already stored.
    if (!readInt(parser, QStringLiteral("baud"), 50, 4000000, &line->baud, error)
        || !readInt(parser, QStringLiteral("data-bits"), 5, 8, &line->dataBits, error)
        || !readInt(parser, QStringLiteral("stop-bits"), 1, 2, &line->stopBits, error))
        return false;
    if (parser.isSet(QStringLiteral("parity"))) {
        // Case and surrounding blanks do not matter: "Even" and "e" both give 'E'. The error
        // quotes the text as typed.
        const QString p = parser.value(QStringLiteral("parity")).trimmed().toLower();
        if (p == QLatin1String("none") || p == QLatin1String("n"))
            line->parity = 'N';
        else if (p == QLatin1String("even") || p == QLatin1String("e"))
            line->parity = 'E';
        else if (p == QLatin1String("odd") || p == QLatin1String("o"))
            line->parity = 'O';
        else {
            *error = QStringLiteral("--parity must be none, even or odd, not '%1'").arg(parser.value(QStringLiteral("parity")));
            return false;
        }
    }
    return true;
}

bool readLinkOptions(const QCommandLineParser &parser, SessionOptions *options, QString *error)
{
    // Unlike the numbers below, this is assigned either way: without the flag it becomes false,
    // whatever the caller had set.
    options->sumFraming = parser.isSet(QStringLiteral("sum-framing"));
    return readInt(parser, QStringLiteral("block-size"), 1, 123, &options->blockSize, error)
        && readInt(parser, QStringLiteral("retries"), 0, 1000, &options->retryLimit, error)
        && readInt(parser, QStringLiteral("timeout"), 1, 600000, &options->replyTimeoutMs, error)
        && readLineOptions(parser, &options->line, error);
}

bool readReadOptions(const QCommandLineParser &parser, QVector<AreaRange> *reads, QString *error)
{
    // Ranges are appended in the order given, after any already in the list and with repeats kept.
    // When one is bad, those before it stay in *reads.
    for (const QString &text : parser.values(QStringLiteral("read"))) {
        AreaRange range;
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
    // A message that already quotes the input is left alone, so the user does not read the same
    // text twice.
    if (message.contains(text.trimmed()))
        return message;
    return QStringLiteral("%1 '%2': %3").arg(option, text, message);
}

QString libraryPath(const QCommandLineParser &parser)
{
    // The path is passed on as typed; whether it can be loaded shows only when it is used.
    if (parser.isSet(QStringLiteral("library")))
        return parser.value(QStringLiteral("library"));
    return DriverLibrary::defaultPath();
}

bool beginCommand(QCommandLineParser *parser, const QStringList &arguments, const QString &command,
                  int *exitStatus)
{
    QString error;
    // False tells the command to end with *exitStatus, be it for bad input or for help, which
    // counts as success. On true the status is not written. Parsing comes first, so an unknown
    // option is an error even beside --help.
    if (!parseCommandLine(parser, arguments, &error)) {
        *exitStatus = reportBadInput(command, error);
        return false;
    }
    if (wantsHelp(*parser)) {
        printHelp(*parser, command);
        *exitStatus = 0;
        return false;
    }
    return true;
}
