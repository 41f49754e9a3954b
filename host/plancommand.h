// `snpx plan`: shows the read blocks the driver builds for a set of variables.
#ifndef SNPXHOST_PLANCOMMAND_H
#define SNPXHOST_PLANCOMMAND_H

#include "areaaddress.h"

#include <QtCore/QStringList>
#include <QtCore/QVector>

int runPlanCommand(const QStringList &arguments);   // arguments[0] is "plan"

// Lines "area,address,count" (e.g. "%R,1,10"); blank lines and lines
// starting with '#' are skipped. Errors name the line.
bool parseVariableCsv(const QString &text, const QString &fileName, QVector<AreaRange> *reads, QString *error);

#endif
