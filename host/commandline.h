// Option handling shared by the `snpx` subcommands: the line and link
// options, numbers with their ranges, and the one-line errors of bad input.
#ifndef SNPXHOST_COMMANDLINE_H
#define SNPXHOST_COMMANDLINE_H

#include "sessionoptions.h"

#include "areaaddress.h"
#include "commandinput.h"
#include "linesettings.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QVector>

// Prints the parser's help on stdout, with the usage line of `snpx COMMAND`.
void printHelp(const QCommandLineParser &parser, const QString &command);

// The start every subcommand shares: parse `arguments`, answer --help. True
// when the command goes on; false with *exitStatus set (0 after help, 2 after
// bad input, reported) when it is done.
bool beginCommand(QCommandLineParser *parser, const QStringList &arguments, const QString &command,
                  int *exitStatus);

void addLineOptions(QCommandLineParser *parser);   // --baud --parity --data-bits --stop-bits
void addLinkOptions(QCommandLineParser *parser);   // --block-size --retries --timeout --sum-framing --library
void addReadOptions(QCommandLineParser *parser);   // --read

bool readLineOptions(const QCommandLineParser &parser, LineOptions *line, QString *error);
bool readLinkOptions(const QCommandLineParser &parser, SessionOptions *options, QString *error);
bool readReadOptions(const QCommandLineParser &parser, QVector<AreaRange> *reads, QString *error);
// Names the option text in a parser's message unless it already does.
QString withInput(const QString &option, const QString &text, const QString &message);
// The --library value, or the library beside the executable.
QString libraryPath(const QCommandLineParser &parser);

#endif
