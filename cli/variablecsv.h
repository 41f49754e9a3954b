// The file of variables `snpx plan` and `snpx poll` take with --csv: one
// "area,address,count" a line (e.g. "%R,1,10"), an optional header line
// "area,address,count", blank lines and lines starting with '#' skipped.
#ifndef SNPXHOST_VARIABLECSV_H
#define SNPXHOST_VARIABLECSV_H

#include "areaaddress.h"

#include <QtCore/QString>
#include <QtCore/QVector>

// A screen's list of variables is short; a bigger file is not one, and is
// refused before it is read whole.
constexpr qint64 maxCsvBytes = 1024 * 1024;
constexpr int maxCsvLines = 10000;

// Appends the variables of `text` to *reads. A bad line is quoted as written,
// after the file name and its line number: "vars.csv:2: 'R,1,10': ...".
bool parseVariableCsv(const QString &text, const QString &fileName, QVector<AreaRange> *reads, QString *error);

// Reads the file at `path` within the limits above, then parses it.
bool readVariableCsv(const QString &path, QVector<AreaRange> *reads, QString *error);

#endif
