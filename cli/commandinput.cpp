/*
 * Parses arguments, checks numbers and reads input files for the subcommands without ever ending
 * the process. The parsing and reading functions return false with a message in *error, which a
 * caller can hand to reportBadInput() to print it and get the exit status. Parsing has to come
 * before the other functions that take a parser, since they query its result.
 */
#include "commandinput.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <cstdio>

int reportBadInput(const QString &command, const QString &message)
{
    // Line breaks become spaces to keep the error on one line. Both values are filled in by one
    // arg() call, so a "%1" inside the message stays as typed.
    const QString line = QStringLiteral("snpx %1: %2").arg(command, QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    return exitBadInput;
}

bool parseCommandLine(QCommandLineParser *parser, const QStringList &arguments, QString *error, bool takesInputs)
{
    // Makes "-json" mean "--json"; by default Qt would read it as the separate options j, s, o and
    // n.
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser->parse(arguments)) {
        *error = parser->errorText();
        return false;
    }
    // With --help present, a stray argument is let through so that the help can still be shown.
    if (!takesInputs && !parser->positionalArguments().isEmpty() && !wantsHelp(*parser)) {
        *error = QStringLiteral("unexpected argument '%1'").arg(parser->positionalArguments().constFirst());
        return false;
    }
    return true;
}

bool wantsHelp(const QCommandLineParser &parser)
{
    // optionNames() lists what was given, so it can be asked about a name the parser may not
    // define.
    return parser.isSet(QStringLiteral("help")) || parser.optionNames().contains(QStringLiteral("help-all"));
}

bool wantsVersion(const QCommandLineParser &parser)
{
    return parser.optionNames().contains(QStringLiteral("version"));
}

int printVersion()
{
    std::fprintf(stdout, "snpx %s\n", QCoreApplication::applicationVersion().toLocal8Bit().constData());
    std::fflush(stdout);
    return 0;
}

bool readNumber(const QCommandLineParser &parser, const QString &name, qint64 min, qint64 max, qint64 *value,
                QString *error)
{
    if (!parser.isSet(name))
        return true;
    const QString text = parser.value(name).trimmed();
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    // Both limits are allowed. With 1 to 1000, "0", "1001" and "12x" are all refused, and *value
    // is left alone.
    if (!ok || number < min || number > max) {
        *error = QStringLiteral("--%1 must be a number from %2 to %3, not '%4'").arg(name).arg(min).arg(max).arg(text);
        return false;
    }
    *value = number;
    return true;
}

bool readInt(const QCommandLineParser &parser, const QString &name, int min, int max, int *value, QString *error)
{
    // Starting from the current value means an absent option writes back the same number. The
    // limits are ints, so the cast below cannot lose anything.
    qint64 number = *value;
    if (!readNumber(parser, name, min, max, &number, error))
        return false;
    *value = static_cast<int>(number);
    return true;
}


bool readInputFile(const QString &path, qint64 maxBytes, QByteArray *content, QString *error)
{
    QFile file;
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        *error = QStringLiteral("cannot read '%1': %2").arg(path, file.errorString());
        return false;
    }
    *content = file.read(maxBytes + 1);
    // One byte beyond the limit was requested: with a limit of 10, a longer file yields 11 bytes
    // and is refused without being read whole. *content then still holds those bytes.
    if (content->size() > maxBytes) {
        *error = QStringLiteral("'%1' is larger than %2 bytes").arg(path).arg(maxBytes);
        return false;
    }
    return true;
}
