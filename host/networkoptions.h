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
// "snpx COMMAND: message" on stderr; returns exitLineFailed.
int reportLineFailure(const QString &command, const QString &message);

#endif
