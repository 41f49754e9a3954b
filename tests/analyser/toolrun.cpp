/*
 * Starts a program, gathers its exit code and both outputs under bounded waits, and builds the
 * tests' checks on that. Runs of the tool go through runSnpx to runProgram, and its output is
 * split by textLines before it is counted or parsed. A failed run is reported in ToolRun, so
 * callers check finished first.
 */
#include "toolrun.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

ToolRun runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    // A program that cannot start leaves the defaults: finished false, exit code -1, no output.
    if (!process.waitForStarted(toolWaitMs))
        return run;
    run.finished = process.waitForFinished(toolWaitMs);
    if (!run.finished) {
        // After the kill a second, shorter wait lets the process end before its status and output
        // are read.
        process.kill();
        process.waitForFinished(5000);
    }
    // A crashed or killed process has no meaningful exit code, so -1 stands in.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

ToolRun runSnpx(const QStringList &arguments) { return runProgram(QStringLiteral(SNPX_TOOL_PATH), arguments); }

QList<QByteArray> textLines(const QByteArray &text)
{
    QList<QByteArray> out = text.split('\n');
    // Only empty pieces at the end go: "a\n\nb\n" gives "a", "" and "b".
    while (!out.isEmpty() && out.constLast().isEmpty())
        out.removeLast();
    return out;
}

QList<QJsonObject> jsonLines(const QByteArray &text)
{
    QList<QJsonObject> out;
    for (const QByteArray &line : textLines(text))
        out.append(QJsonDocument::fromJson(line).object());
    return out;
}

void expectBadInput(const QList<QStringList> &cases)
{
    for (const QStringList &arguments : cases) {
        const ToolRun run = runSnpx(arguments);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(textLines(run.err).size(), 1) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    }
}
