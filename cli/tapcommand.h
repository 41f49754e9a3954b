// `snpx tap`: a pass-through between a panel and a PLC that shows every frame, and
// `snpx sniff`: a listener on a line whose requests and replies share one receiver.
#ifndef SNPXHOST_TAPCOMMAND_H
#define SNPXHOST_TAPCOMMAND_H

#include <QtCore/QStringList>

int runTapCommand(const QStringList &arguments);
int runSniffCommand(const QStringList &arguments);

#endif
