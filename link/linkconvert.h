// Between the public values of snpx::Link and the session's own records:
// pure functions, tested alone.
#ifndef SNPXLINK_LINKCONVERT_H
#define SNPXLINK_LINKCONVERT_H

#include "snpx/link.h"

#include "hostsession.h"
#include "lineoptions.h"
#include "sessionstats.h"
#include "writeledger.h"

#include "areaaddress.h"

AreaRange areaRangeOf(const snpx::Range &range);
snpx::Range rangeOf(const AreaRange &range);
// Empty when `range` lies inside its area, else why not.
QString rangeProblem(const snpx::Range &range);
LineOptions lineOptionsOf(const snpx::LineConfig &line);
snpx::Link::State linkStateOf(SessionState state);
snpx::Figures figuresOf(const SessionStats &stats, const LineSettings &line, const QString &lastError);
// The result of a write that has ended (not Pending).
snpx::WriteResult writeResultOf(int id, const WriteEntry &entry);
// The entries of `now` that `before` lacks or holds other values for, by position.
QVector<snpx::RangeValues> changedValues(const QVector<snpx::RangeValues> &before,
                                         const QVector<snpx::RangeValues> &now);

#endif
