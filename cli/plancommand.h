// `snpx plan`: shows the read blocks the driver builds for a set of variables.
#ifndef SNPXHOST_PLANCOMMAND_H
#define SNPXHOST_PLANCOMMAND_H

#include "variablecsv.h"

#include <QtCore/QStringList>

int runPlanCommand(const QStringList &arguments);   // arguments[0] is "plan"

#endif
