// The exchanges of a capture (the analyser's pcap) for `snpx report`: its records read,
// decoded, paired into request and reply, and judged the way the host would have seen them.
#ifndef SNPXHOST_REPORTCAPTURE_H
#define SNPXHOST_REPORTCAPTURE_H

#include "capturefile.h"
#include "reportmodel.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtCore/QVector>

// A capture's records for the report (through capturefile.h, as every reader of captures):
// false with *error when `content` is no capture of the analyser's; a capture cut short gives
// its whole records and says in *skipped what was lost.
bool readReportCapture(const QByteArray &content, QVector<CaptureRecord> *records, QStringList *skipped,
                       QString *error);

// The report's source from the frames, at the line's speed (a capture does not hold it).
// A failed exchange followed by the same request is a retry, by another one a give-up; an
// attach after the first is a re-attach. Read replies with good checks give the values.
ReportSource reportFromCapture(const QVector<CaptureRecord> &records, const LineSettings &line);

#endif
