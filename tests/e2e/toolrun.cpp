#include "toolrun.h"

#include <QtCore/QProcess>

ToolRun runTool(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral(SNPX_TOOL_PATH), arguments);
    ToolRun run;
    if (!process.waitForStarted(timeoutMs))
        return run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> out = text.split('\n');
    while (!out.isEmpty() && out.constLast().isEmpty())
        out.removeLast();
    return out;
}

PtyPlc::PtyPlc()
{
    QString error;
    EXPECT_TRUE(server.openPty(&slave, &error)) << error.toStdString();
    EXPECT_TRUE(server.start(&error)) << error.toStdString();
}
