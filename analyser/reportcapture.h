// The exchanges of a capture (the analyser's pcap) for `snpx report`: its records read,
// decoded, paired into request and reply, and judged the way the host would have seen them.
#ifndef SNPXHOST_REPORTCAPTURE_H
#define SNPXHOST_REPORTCAPTURE_H

#include "reportmodel.h"
#include "watchedframe.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtCore/QVector>

// One record of a capture: when its first byte came (microseconds since 1970), who sent it
// and its bytes.
struct CapturedFrame {
    qint64 timeUs = 0;
    Sender sender = Sender::Unknown;
    QByteArray bytes;
};

// The one place that reads the capture file's layout. False with *error when `content` is
// no capture of the analyser's; records it cannot use are left out and said in *skipped.
bool readCaptureFrames(const QByteArray &content, QVector<CapturedFrame> *frames, QStringList *skipped,
                       QString *error);
// The file starts as a capture does (either byte order, either time resolution).
bool looksLikeCapture(const QByteArray &content);

// The report's source from the frames, at the line's speed (a capture does not hold it).
// A failed exchange followed by the same request is a retry, by another one a give-up; an
// attach after the first is a re-attach. Read replies with good checks give the values.
ReportSource reportFromCapture(const QVector<CapturedFrame> &frames, const LineSettings &line);

#endif
