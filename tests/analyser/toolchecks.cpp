/*
 * Reads the tool's JSON output into objects and checks how it refuses bad command lines.
 */
#include "toolchecks.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

QList<QJsonObject> jsonLines(const QByteArray &text)
{
    QList<QJsonObject> out;
    // A line that is no JSON object still adds an empty one, so entries and lines keep matching by
    // index.
    for (const QByteArray &line : lines(text))
        out.append(QJsonDocument::fromJson(line).object());
    return out;
}

void expectBadInput(const QList<QStringList> &cases)
{
    for (const QStringList &arguments : cases) {
        const ToolRun run = runTool(arguments);
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(lines(run.err).size(), 1) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    }
}
