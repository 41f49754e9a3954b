// How a watched frame is written out: one readable line, or one JSON object.
#ifndef SNPXHOST_FRAMEFORMAT_H
#define SNPXHOST_FRAMEFORMAT_H

#include "watchedframe.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

// "    0.012345 > read %R1:10  1B 58 ... CD  [gap 1.20 ms]"; a reply shows its turnaround;
// a no-reply notice reads "    0.012345 ! no reply to read %R1:10". The time, marker, label
// and hex run in that order, as in the poll's trace, so that `snpx decode` reads it back.
QString frameText(const WatchedFrame &frame);

// {"t": seconds, "from": "panel", "kind": "read", "label": ..., "memType": "%R", "address": 1,
//  "count": 10, "check": "good", "problems": [...], "length": 24, "hex": "1B58...", ...}
QJsonObject frameJson(const WatchedFrame &frame);

#endif
