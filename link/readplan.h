// Learns the read plan the driver builds for a set of variables, through
// the exports alone: it builds the plan and answers the driver's frames with
// well-formed replies until every block has gone out once. No line is used.
#ifndef SNPXHOST_READPLAN_H
#define SNPXHOST_READPLAN_H

#include "driverlibrary.h"
#include "sessionoptions.h"

#include "areaaddress.h"

#include <QtCore/QStringList>
#include <QtCore/QVector>

struct PlanBlock {
    int memType = -1;
    int address = 0;       // words: first word index; bits: first bit index (a multiple of 8)
    int count = 0;         // words, or bytes of a bit area
    QString text2;         // address text of the variable that opened the block
    int requestBytes = 0;
    int replyBytes = 0;

    int firstElement() const { return address + 1; }                   // counting from 1
    int elementCount() const;                                          // words or bits covered
    bool serves(const AreaRange &range) const;
};

// Uses the driver's one link: do not run it while a HostSession is live.
bool discoverReadPlan(const DriverApi &api, const SessionOptions &options, const QVector<AreaRange> &reads,
                      QVector<PlanBlock> *blocks, QString *error);

QStringList formatReadPlan(const QVector<PlanBlock> &blocks, const QVector<AreaRange> &reads,
                           const SessionOptions &options);

#endif
