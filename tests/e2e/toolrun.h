// The `snpx` executable run as a user runs it, and a simulated PLC on a
// pseudo-terminal for it to open: shared by the tests of the tool.
#ifndef E2E_TOOLRUN_H
#define E2E_TOOLRUN_H

#include "linkfixture.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QStringList>

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// snpx with `arguments`, to its end (killed after timeoutMs).
ToolRun runTool(const QStringList &arguments, int timeoutMs = e2eWaitMs);
// The lines of a text, without the empty ones at its end.
QList<QByteArray> lines(const QByteArray &text);

// A simulated PLC on a pseudo-terminal for the tool to open with --port.
struct PtyPlc {
    PlcSimulator plc;
    SimServer server{&plc};
    QString slave;
    PtyPlc();
};

#endif
