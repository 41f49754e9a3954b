// The figures at the end of a watch: frames by kind, the faults found, the PLC's
// turnaround and how busy the line was.
#ifndef SNPXHOST_FRAMEFIGURES_H
#define SNPXHOST_FRAMEFIGURES_H

#include "watchedframe.h"

#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtCore/QVector>

class FrameFigures {
public:
    void add(const WatchedFrame &frame);

    int frames() const { return frameCount; }
    int badChecks() const { return badCheckCount; }   // a bad start byte or a bad check
    int wrongLengths() const { return wrongLengthCount; }
    int unanswered() const { return noReplyCount; }
    // Nearest-rank percentile of the turnarounds, in microseconds; -1 when none was seen.
    qint64 turnaroundPercentileUs(int percent) const;
    // Share of the watch the line carried characters, given its character time: the
    // panel's, the PLC's (and unknown senders') and both. Not known over an empty watch or
    // without a character time.
    struct Utilisation { bool known = false; double panel = 0, plc = 0, total = 0; };
    Utilisation utilisation(double charUs) const;

    // Readable lines, and the same as one JSON object.
    QStringList lines(double charUs) const;
    QJsonObject json(double charUs) const;

private:
    QMap<QString, int> byKind;
    int frameCount = 0;
    int badCheckCount = 0;
    int wrongLengthCount = 0;
    int noReplyCount = 0;
    QVector<qint64> turnarounds;
    qint64 panelBytes = 0, plcBytes = 0;
    bool any = false;
    qint64 firstUs = 0, lastUs = 0;
};

#endif
