// The `snpx sim` subcommand.
#ifndef SNPXSIM_SIMCOMMAND_H
#define SNPXSIM_SIMCOMMAND_H

#include <QtCore/QStringList>

int runSimCommand(const QStringList &arguments);   // arguments[0] is "sim"; returns the exit status (2 on bad input)

#endif
