// The command-line options that put the PLC line on the network: --tcp
// (a device server in raw mode) and --rfc2217 (in telnet mode).
#ifndef SNPXHOST_NETWORKOPTIONS_H
#define SNPXHOST_NETWORKOPTIONS_H

#include "sessionoptions.h"

#include <QtCore/QCommandLineParser>

// Exit status when the line fails: it does not open, or breaks while polling.
constexpr int exitLineFailed = 1;

void addNetworkLineOptions(QCommandLineParser *parser);
bool wantsNetworkLine(const QCommandLineParser &parser);
// Fills the line's kind and server; refuses --tcp with --rfc2217, --port or --simulate.
bool readNetworkLine(const QCommandLineParser &parser, LineOptions *line, QString *error);
// A line named in one word, as `snpx tap` and `snpx sniff` take it: "tcp:HOST:PORT" (a
// device server in raw mode), "rfc2217:HOST:PORT" (in telnet mode), or else a device path.
// Fills the line's kind and its server or device; the settings are left as they are.
bool parseLineName(const QString &text, LineOptions *line, QString *error);
// What parseLineName() takes, for the help texts.
extern const char lineNameForms[];
// "snpx COMMAND: message" on stderr; returns exitLineFailed.
int reportLineFailure(const QString &command, const QString &message);
// A line that did not open, the same in every command: a device server that refuses or is not
// there is a failed line (exitLineFailed); a serial device that does not open is bad input.
int reportOpenFailure(const QString &command, const LineOptions &line, const QString &message);

#endif
