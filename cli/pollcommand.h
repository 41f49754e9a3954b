// `snpx poll`: polls variables over a serial line (or the embedded
// simulator), queues writes, shows the values and the link's figures.
#ifndef SNPXHOST_POLLCOMMAND_H
#define SNPXHOST_POLLCOMMAND_H

#include <QtCore/QStringList>

int runPollCommand(const QStringList &arguments);   // arguments[0] is "poll"

#endif
