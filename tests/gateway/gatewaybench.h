// A gateway in the test's process between simulated PLCs on pseudo-terminals
// and a real mosquitto on loopback, with a subscriber that sees all it
// publishes and the log lines it wrote.
#ifndef GATEWAYTESTS_GATEWAYBENCH_H
#define GATEWAYTESTS_GATEWAYBENCH_H

#include "mosquittobroker.h"
#include "plcbench.h"
#include "testclient.h"

#include "gateway.h"

#include <QtCore/QStringList>

#include <memory>

// Short, so that the faults cost little time; generous, so that a loaded machine passes.
constexpr int gatewayWaitMs = 30000;

// The plant's one link "press" on `pty`, its variables and [mqtt] on the broker's port.
QByteArray pressConfig(const QString &pty, quint16 brokerPort, const QString &extraMqtt = QString());
PlantConfig parsedConfig(const QByteArray &text);
// A PLC on a fresh pty that replies at the pace of the config's default line, as a
// real one does: a paced link takes no reply that comes before its request has left.
bool startPacedPlc(SimulatedPlc *plc, QString *error);

struct GatewayBench {
    GatewayBench();
    ~GatewayBench();
    // The broker, the PLC and the subscriber on PREFIX/#; false with *error.
    bool startAround(QString *error, const BrokerTls *tls = nullptr);
    // The gateway on `config`.
    bool startGateway(const PlantConfig &config, QString *error);
    bool waitOnline();   // the press link's status says online

    MosquittoBroker broker;
    SimulatedPlc plc;
    std::unique_ptr<TestClient> subscriber;
    std::unique_ptr<Gateway> gateway;
    QStringList logLines;
};

#endif
