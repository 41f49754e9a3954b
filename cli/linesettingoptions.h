// The line settings as every command takes them: one parser for `snpx poll`,
// `snpx sim` and the analyser.
#ifndef SNPXCLI_LINESETTINGOPTIONS_H
#define SNPXCLI_LINESETTINGOPTIONS_H

#include "linesettings.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QString>

// --baud --parity --data-bits --stop-bits, each optional.
void addLineSettingOptions(QCommandLineParser *parser);
// Reads the options addLineSettingOptions added; those not given keep their
// value in *line. False with a one-line *error on bad input.
bool readLineSettings(const QCommandLineParser &parser, LineSettings *line, QString *error);

#endif
