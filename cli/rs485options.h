// The options of a two-wire RS-485 line: --rs485 (the port's own mode) or
// --rts-toggle (RTS from the tool), their delays, and --echo for adapters
// that hear their own request.
#ifndef SNPXCLI_RS485OPTIONS_H
#define SNPXCLI_RS485OPTIONS_H

#include "lineoptions.h"

#include <QtCore/QCommandLineParser>

void addRs485Options(QCommandLineParser *parser);
// Fills line->rs485 and line->echo. `serialPort`: the line is a serial port
// of this machine, the only kind whose transmitter the tool can switch.
// False with a one-line *error on bad input.
bool readRs485Options(const QCommandLineParser &parser, bool serialPort, LineOptions *line, QString *error);

#endif
