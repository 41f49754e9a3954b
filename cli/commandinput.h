// Reading a subcommand's arguments, the same for every `snpx` command:
// parsing without exiting, numbers with their ranges, one-line errors.
#ifndef SNPXSIM_COMMANDINPUT_H
#define SNPXSIM_COMMANDINPUT_H

#include <QtCore/QByteArray>
#include <QtCore/QCommandLineParser>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Exit status for bad input; nothing has been sent when it is returned.
constexpr int exitBadInput = 2;

// Prints "snpx COMMAND: message" on one line of stderr and returns exitBadInput.
int reportBadInput(const QString &command, const QString &message);

// Parses without exiting (unlike QCommandLineParser::process). Returns false
// with *error on unknown options, missing values or, unless the command takes
// inputs (files named after the options), stray arguments.
bool parseCommandLine(QCommandLineParser *parser, const QStringList &arguments, QString *error, bool takesInputs = false);
// True when --help (or --help-all) was given.
bool wantsHelp(const QCommandLineParser &parser);

// True when --version was given (the command added the option).
bool wantsVersion(const QCommandLineParser &parser);
// Prints "snpx VERSION" on stdout; returns 0.
int printVersion();

// A decimal number in min..max for option `name`; *value is untouched when
// the option is not given.
bool readNumber(const QCommandLineParser &parser, const QString &name, qint64 min, qint64 max,
                qint64 *value, QString *error);
bool readInt(const QCommandLineParser &parser, const QString &name, int min, int max, int *value, QString *error);

// The whole of an input file ("-": standard input), refused with *error when it cannot be
// read or holds more than maxBytes.
bool readInputFile(const QString &path, qint64 maxBytes, QByteArray *content, QString *error);

#endif
