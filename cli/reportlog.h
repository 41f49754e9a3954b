// The exchanges of a poll's JSON log (`snpx poll --log FILE --log-format json`) for
// `snpx report`: the line's settings, each exchange judged as the host judged it, the
// polled values at each cycle and the figures the run printed.
#ifndef SNPXHOST_REPORTLOG_H
#define SNPXHOST_REPORTLOG_H

#include "reportmodel.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The file starts with a poll log's first line, in JSON or as a CSV header.
bool looksLikePollLog(const QByteArray &content);

// False with *error for a CSV log (it holds the values only) or a file that is no poll log.
// Lines it cannot read (one cut short at the end of a run that was killed, say) are left out
// and said in source->skipped. Without the figures of the run's end they are counted afresh
// from the logged exchanges.
bool readPollLog(const QByteArray &content, ReportSource *source, QString *error);

#endif
