// Running `snpx` and other tools as a user does, with bounded waits.
#ifndef ANALYSER_TOOLRUN_H
#define ANALYSER_TOOLRUN_H

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QStringList>

// Generous: the suite must pass on a loaded two-core machine and under the sanitizers.
constexpr int toolWaitMs = 90000;

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun runProgram(const QString &program, const QStringList &arguments);
ToolRun runSnpx(const QStringList &arguments);
QList<QByteArray> textLines(const QByteArray &text);
// Each run gives one line on stderr, nothing on stdout and exit status 2.
void expectBadInput(const QList<QStringList> &cases);
// The JSON objects of --json output, one a line; the figures object last when there is one.
QList<QJsonObject> jsonLines(const QByteArray &text);

#endif
