// `snpx poll CONFIG`: every link of a plant's config polled at once, each a
// snpx::Link with its own line, its own copy of the driver and its own
// thread; the screen, the change log, the writes' outcomes and the figures
// are the main thread's.
#ifndef SNPXHOST_PLANTPOLL_H
#define SNPXHOST_PLANTPOLL_H

#include <QtCore/QStringList>

int runPlantPoll(const QStringList &arguments);   // arguments[0] is "poll"

#endif
