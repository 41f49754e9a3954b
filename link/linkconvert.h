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
// Each PLC's of a bus, by station; empty for one PLC.
QVector<snpx::StationFigures> stationFiguresOf(const SessionStats &stats);
// The result of a write that has ended (not Pending).
snpx::WriteResult writeResultOf(int id, const WriteEntry &entry);
inline bool sameEntry(const snpx::RangeValues &a, const snpx::RangeValues &b)
{
    return a.range == b.range && a.values == b.values;
}
inline bool sameEntry(const snpx::StationValues &a, const snpx::StationValues &b)
{
    return a.station == b.station && a.range == b.range && a.values == b.values;
}
// The entries of `now` that `before` lacks or holds other values for, by position.
template <typename Values>
QVector<Values> changedValues(const QVector<Values> &before, const QVector<Values> &now)
{
    QVector<Values> out;
    for (int i = 0; i < now.size(); ++i)
        if (i >= before.size() || !sameEntry(before.at(i), now.at(i)))
            out.append(now.at(i));
    return out;
}

#endif
