// Option handling shared by the `snpx` subcommands: the line and link
// options, numbers with their ranges, and the one-line errors of bad input.
#ifndef SNPXHOST_COMMANDLINE_H
#define SNPXHOST_COMMANDLINE_H

#include "sessionoptions.h"

#include "areaaddress.h"
#include "commandinput.h"
#include "linesettingoptions.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QVector>

// Prints the parser's help on stdout under the usage line `snpx COMMAND`, then
// `lead` (what the parser cannot say, e.g. a choice of required options), then
// what the parser says the command takes: "[options]" and its positional arguments.
void printHelp(const QCommandLineParser &parser, const QString &command, const QString &lead = QString());

// What every subcommand does first: parses `arguments` with the options
// `addOptions` adds, answers --help (printHelp with `lead`; status 0),
// --version and bad input (reported, status 2), and otherwise returns what
// `body` returns. A command that takes inputs reads them from the parser's
// positional arguments.
int runCommand(const QStringList &arguments, const QString &command, void (*addOptions)(QCommandLineParser *),
               int (*body)(const QCommandLineParser &), bool takesInputs = false, const QString &lead = QString());

void addLineOptions(QCommandLineParser *parser);   // --baud --parity --data-bits --stop-bits
void addLinkOptions(QCommandLineParser *parser);   // --block-size --sum-framing --library
void addRetryOptions(QCommandLineParser *parser);  // --retries --timeout --late-reply-window --unpaced (what a live link uses)
void addVersionOption(QCommandLineParser *parser); // --version
void addReadOptions(QCommandLineParser *parser);   // --read

bool readLineOptions(const QCommandLineParser &parser, LineOptions *line, QString *error);
bool readLinkOptions(const QCommandLineParser &parser, SessionOptions *options, QString *error);
bool readRetryOptions(const QCommandLineParser &parser, SessionOptions *options, QString *error);
bool readReadOptions(const QCommandLineParser &parser, QVector<AreaRange> *reads, QString *error);
// Names the option text in a parser's message unless it already does.
QString withInput(const QString &option, const QString &text, const QString &message);
// The --library value, or the library beside the executable.
QString libraryPath(const QCommandLineParser &parser);

#endif
