/*
 * Builds the surroundings the gateway tests run in: a broker, a simulated PLC with paced replies,
 * a subscriber and the gateway itself. startAround comes first because the config text needs the
 * PLC's pty and the broker's port; pressConfig makes that text, parsedConfig turns it into a
 * PlantConfig, and startGateway runs a gateway on it. waitOnline then judges by what the
 * subscriber receives, so it needs both steps before it. The gateway's log lines collect in
 * logLines, which the tests print when something fails.
 */
#include "gatewaybench.h"

#include "configparser.h"

#include <gtest/gtest.h>

QByteArray pressConfig(const QString &pty, quint16 brokerPort, const QString &extraMqtt)
{
    // arg() replaces only % followed by a digit, so addresses such as %R1 and %Q1 pass through
    // unchanged.
    return QStringLiteral(R"([[link]]
name = "press"
timeout-ms = 150
retries = 1
line.port = "%1"
[[link.variable]]
name = "speed"
address = "%R1"
scale = 0.5
unit = "rpm"
writable = true
[[link.variable]]
name = "count"
address = "%R2"
type = "int16"
writable = true
[[link.variable]]
name = "temp"
address = "%R3"
type = "float"
writable = true
[[link.variable]]
name = "run"
address = "%Q1"
writable = true
[[link.variable]]
name = "flags"
address = "%M1"
count = 4
writable = true
[[link.variable]]
name = "limit"
address = "%R10"

[mqtt]
host = "127.0.0.1"
port = %2
client-id = "gateway-under-test"
prefix = "plant"
status-interval-ms = 300
%3
)").arg(pty).arg(brokerPort).arg(extraMqtt).toUtf8();
}

PlantConfig parsedConfig(const QByteArray &text)
{
    PlantConfig config;
    QVector<ConfigError> errors;
    EXPECT_TRUE(parsePlantConfig(text, &config, &errors))
        << formatConfigErrors(QStringLiteral("config"), errors).join(QLatin1Char('\n')).toStdString();
    return config;
}

bool startPacedPlc(SimulatedPlc *plc, QString *error)
{
    if (!plc->start(error))
        return false;
    plc->server->setPacing(LineSettings());
    return true;
}

GatewayBench::GatewayBench() = default;

GatewayBench::~GatewayBench()
{
    // The gateway goes first: its log callback appends to logLines, which is declared last and
    // would otherwise be destroyed before it.
    gateway.reset();
    subscriber.reset();
}

bool GatewayBench::startAround(QString *error, const BrokerTls *tls)
{
    if (!broker.start(error, tls) || !startPacedPlc(&plc, error))
        return false;
    subscriber = std::make_unique<TestClient>(QStringLiteral("subscriber"));
    if (!subscriber->connectTo(broker.port(), QStringLiteral("plant/#"))) {
        *error = QStringLiteral("the subscriber does not connect");
        return false;
    }
    return true;
}

bool GatewayBench::startGateway(const PlantConfig &config, QString *error)
{
    GatewayOptions options;
    // Retries wait between 1 and 2 seconds, so a test that restarts the broker is not held up by a
    // long pause.
    options.reconnectMinS = 1;
    options.reconnectMaxS = 2;
    gateway = std::make_unique<Gateway>(config, options, [this](LogLevel level, const QString &text) {
        logLines << QStringLiteral("%1: %2").arg(logLevelName(level), text);
    });
    return gateway->start(error);
}

bool GatewayBench::waitOnline()
{
    const QString topic = QStringLiteral("plant/press/$status");
    const bool online = subscriber->waitFor(
        topic, [](const Received &r) { return r.json().value(QStringLiteral("status")) == QLatin1String("online"); },
        gatewayWaitMs);
    // Callers print logLines when this returns false, so the last status payload is added there to
    // show why.
    if (!online)
        logLines << QStringLiteral("last status: %1").arg(QString::fromUtf8(subscriber->last(topic).payload));
    return online;
}
