// What the analyser's tests look for in a run of `snpx`, on top of running it (toolrun.h).
#ifndef ANALYSER_TOOLCHECKS_H
#define ANALYSER_TOOLCHECKS_H

#include "toolrun.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QStringList>

// Each run gives one line on stderr, nothing on stdout and exit status 2.
void expectBadInput(const QList<QStringList> &cases);
// The JSON objects of --json output, one a line; the figures object last when there is one.
QList<QJsonObject> jsonLines(const QByteArray &text);

#endif
