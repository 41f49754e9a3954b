#include "toolrun.h"

#include <QtCore/QProcess>

ToolRun runTool(const QStringList &arguments, int waitMs)
{
    QProcess process;
    process.start(QStringLiteral(SNPX_TOOL_PATH), arguments);
    ToolRun run;
    if (!process.waitForStarted(waitMs))
        return run;
    run.finished = process.waitForFinished(waitMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
