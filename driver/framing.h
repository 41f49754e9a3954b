// The two framings behind one table, so that the scheduler does not care which
// one a link speaks: SNP-X opens the link with an attach and sets the cycle
// counters for every request; byte-sum framing needs no attach, leaves the
// counters alone on writes and always shows written values in the image.
#ifndef SNPX_DRIVER_FRAMING_H
#define SNPX_DRIVER_FRAMING_H

#include "framebatch.h"
#include "snpxdriver.h"

struct FramingBackend {
    // Refill the batch with the request's frames; false when it cannot be framed.
    bool (*fillRead)(const PlcVar &request, FrameBatch &frames);
    bool (*fillWrite)(const PlcVar &request, FrameBatch &frames);
    bool (*canWrite)(const PlcVar &request);
    bool attaches;
    bool writeSetsCycle;
    bool writeThroughWhileFailing;
};

// The backend of a link by its ComInfo::sumFraming.
const FramingBackend &framingFor(int sumFraming);

#endif
