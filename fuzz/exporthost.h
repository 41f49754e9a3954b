// What the export-level fuzz targets share: a host of the library's C
// exports, with a reset between inputs (the library holds one driver for
// the whole process), replies a PLC would give, and the image as the host
// reads it.
#ifndef SNPX_FUZZ_EXPORTHOST_H
#define SNPX_FUZZ_EXPORTHOST_H

#include "framebytes.h"
#include "snpxdriver.h"

#include <QtCore/QByteArray>
#include <QtCore/QVector>

// Brings the one driver back to a known state: `info` handed over, every
// list empty, no frame queued, the last exchange failed, no callback.
void resetDriver(ComInfo &info);

// goodReply(frame, data) gives a reply the PLC would: the attach response, an
// acknowledgement, or a data reply carrying `data`.
bool isAttachRequest(const SendFrame &frame);

// The head and the tail of every area of the image, where the fuzz targets'
// addresses mostly land (reading whole areas costs milliseconds), bits as
// bytes 0/1 and words low byte first.
struct ImageSnapshot {
    static constexpr int kHead = 256, kTail = 64;
    QByteArray head[MemTypeCount], tail[MemTypeCount];
    static int tailStart(int memType);
    static ImageSnapshot take();
};

#endif
