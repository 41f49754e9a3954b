// Runs the built `snpx` executable as a user would and keeps what it said.
#ifndef E2E_TOOLRUN_H
#define E2E_TOOLRUN_H

#include "linkfixture.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

struct ToolRun {
    bool finished = false;   // within the wait; a run that hangs is killed
    int exitCode = -1;       // -1 when it did not exit normally
    QByteArray out;
    QByteArray err;
};

ToolRun runTool(const QStringList &arguments, int waitMs = e2eWaitMs);

#endif
