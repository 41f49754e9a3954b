// Reads a request frame back through the simulated PLC's own parser: what
// memory type, address and count does the frame name, as the PLC will act
// on it? Reads are answered from memories whose every byte or word tells
// its area and place; writes are applied to a memory of all zeros and one of
// all ones, and whatever changed in either is what the frame wrote.
#ifndef SNPX_FUZZ_WIREPROBE_H
#define SNPX_FUZZ_WIREPROBE_H

#include "plcsimulator.h"
#include "snpxdriver.h"

#include <memory>
#include <string>

class WireProbe {
public:
    WireProbe();
    // Forgets every partial request and armed text message, so that one
    // input's frames never shape how the next input's are read.
    void reset();
    // Checks a frame ComCommunication handed out against its request,
    // frame.var; a write is judged once its last frame went in (by the cycle
    // counters in `info`). Returns what is wrong, or an empty text.
    std::string check(const SendFrame &frame, const ComInfo &info);

private:
    struct Probes {
        std::unique_ptr<PlcSimulator> low, high, zeros, ones;
        quint64 zerosWrites = 0, onesWrites = 0; // writes applied up to the last judged one
    };
    std::string checkRead(Probes &p, const SendFrame &frame, bool sumFraming);
    std::string checkWrite(Probes &p, const PlcVar &request, bool sumFraming);
    Probes snpx, sum;
};

#endif
