// The two framings behind one table, so that the scheduler does not care which
// one a link speaks: SNP-X opens the link with an attach and sets the cycle
// counters for every request; byte-sum framing needs no attach, leaves the
// counters alone on writes and always shows written values in the image.
#ifndef SNPX_DRIVER_FRAMING_H
#define SNPX_DRIVER_FRAMING_H

#include "framebatch.h"
#include "snpxdriver.h"

struct FramingBackend {
    FrameBatch (*buildRead)(const PlcVar &request);
    FrameBatch (*buildWrite)(const PlcVar &request);
    bool (*canWrite)(const PlcVar &request);
    bool attaches;
    bool writeSetsCycle;
    bool writeThroughWhileFailing;
};

// The backend of a link by its ComInfo::sumFraming.
const FramingBackend &framingFor(int sumFraming);

#endif
