// The host's line in one process: each frame the driver hands out goes to an
// in-process simulated PLC, its reply comes back through a seeded fault
// injector, and DataCom gets what "arrived". Shared by the thread stress and
// the fault soak, which both drive the driver through its exports.
#ifndef SNPX_TESTS_SIMLINK_H
#define SNPX_TESTS_SIMLINK_H

#include "plcsimulator.h"
#include "snpxdriver.h"

#include <array>

// What one exchange was and what it gave.
struct Exchange {
    bool attach = false;        // the frame was an attach request
    bool write = false;         // a write request's frame
    bool lastFrame = false;     // the last frame of its request
    FaultInjector::Kind fault = FaultInjector::None;
    int result = 0;             // DataCom's result code
    bool givenUp() const { return result != ResultGood && result != ResultRemoteFirstGood && result != ResultRetrying
                                  && result != ResultAttachRejected; }
};

struct LinkCounts {
    quint64 exchanges = 0;
    std::array<quint64, 7> faults{};   // by FaultInjector::Kind
    quint64 giveUps = 0;
    quint64 attaches = 0;              // attach requests accepted
    quint64 writesDelivered = 0;       // write requests completed with a good reply
    quint64 writesPurged = 0;          // queued writes dropped by a give-up
};

// Hands the driver a single-station link whose requests (deviceNo 0) are
// local, with writes queued (write mode 2), two retries and station 1.
void openLink(ComInfo &info, int blockSize);

class SimLink {
public:
    // The simulator answers without faults of its own; this link injects them.
    SimLink(PlcSimulator &simulator, ComInfo &info) : simulator(simulator), info(info) {}
    void setFaults(const FaultRates &rates, quint32 seed) { injector.reset(rates, seed); }
    // One exchange; false when the driver had nothing to send.
    bool exchange(Exchange *out = nullptr);
    // Forces the next reply to carry this fault (None: back to the seeded choice).
    void forceNextFault(FaultInjector::Kind kind) { forced = kind; }
    const LinkCounts &counts() const { return totals; }

    static const char *faultName(int kind);

private:
    PlcSimulator &simulator;
    ComInfo &info;
    FaultInjector injector;
    FaultInjector::Kind forced = FaultInjector::None;
    LinkCounts totals;
};

#endif
