// The one place where the host builds the driver's records: the link record
// (ComInfo) and the screen variables (ReadItem) of a read plan.
#ifndef SNPXHOST_DRIVERRECORDS_H
#define SNPXHOST_DRIVERRECORDS_H

#include "driverlibrary.h"
#include "sessionoptions.h"

#include "areaaddress.h"

#include <QtCore/QList>
#include <QtCore/QVector>

// The link record for `options`: one station or a bus of several, the host's block size and retries.
ComInfo linkRecord(const SessionOptions &options);

// Hands `record` to the driver and returns the address it keeps. A loaded
// driver holds one link and keeps that address for good, so the record lives
// in storage of the process's lifetime, one per loaded copy of the driver;
// each call replaces its copy's contents.
ComInfo *installLinkRecord(const DriverApi &api, const ComInfo &record);

// One screen variable per range; its text1 is the range as the user writes
// it ("%R1:10", "%R5"), the text the value table and the plan show.
ReadItem readItem(const AreaRange &range);

// The host's list of screen variables, kept together with the pointer list
// ReCreatReadVarList reads.
class ReadList {
public:
    void assign(const QVector<AreaRange> &reads);
    int install(const DriverApi &api);     // ReCreatReadVarList's result: blocks in the plan
    const QVector<ReadItem> &records() const { return items; }

private:
    QVector<ReadItem> items;
    QList<ReadItem *> pointers;
};

#endif
