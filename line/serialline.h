// Opening the PLC's end of a line: a new pseudo-terminal or a real serial port, raw and non-blocking.
#ifndef SNPXSIM_SERIALLINE_H
#define SNPXSIM_SERIALLINE_H

#include "linesettings.h"

#include <QtCore/QString>

// Both return the file descriptor, or -1 with *error set.
int openPtyMaster(QString *slavePath, QString *error);
int openSerialLine(const QString &device, const LineSettings &line, QString *error);

#endif
