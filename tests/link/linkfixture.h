// A live link for the link's tests: the simulated PLC served on a
// pseudo-terminal, and a host session with the built driver on its other end.
#ifndef LINK_LINKFIXTURE_H
#define LINK_LINKFIXTURE_H

#include "driverlibrary.h"
#include "hostsession.h"

#include "areaaddress.h"
#include "plcsimulator.h"
#include "simserver.h"

#include "testwait.h"

#include <QtCore/QMutex>
#include <QtCore/QVector>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The built driver, loaded once per process (the library holds one link).
DriverLibrary &builtDriver();

AreaRange range(const char *text);
AreaAssignment assignment(const char *text);
quint16 memoryValue(PlcMemory &memory, int memType, int index);

struct ResultStep {
    bool attach = false;
    int result = -1;
    ExchangeOutcome outcome = ExchangeOutcome::NotSent;
    QString error;
    QString text1;           // the host text the frame's request carries
};

class LinkFixture : public ::testing::Test {
protected:
    static SessionOptions fastOptions();   // short reply timeout: faults cost little time

    void SetUp() override;
    void TearDown() override;

    // Starts the simulator and the session, with the read plan and the writes
    // queued before the first frame goes out.
    void startLink(const SimOptions &sim, const SessionOptions &options, const QVector<AreaRange> &reads,
                   const QVector<AreaAssignment> &writes = {});
    // The session alone, on the line `options` names.
    void startSession(const SessionOptions &options, const QVector<AreaRange> &reads,
                      const QVector<AreaAssignment> &writes = {});
    // More read cycles than now; false on timeout or when the session stopped.
    bool waitCycles(int more, int timeoutMs = e2eWaitMs);
    bool waitUntil(const std::function<bool()> &condition, int timeoutMs = e2eWaitMs);
    bool valuesMatchMemory(const QVector<AreaRange> &reads);
    void expectValuesMatchMemory(const QVector<AreaRange> &reads);
    QVector<ResultStep> steps();

    std::unique_ptr<PlcSimulator> plc;
    std::unique_ptr<SimServer> server;
    std::unique_ptr<HostSession> session;

private:
    QMutex stepMutex;
    QVector<ResultStep> recorded;
};

#endif
