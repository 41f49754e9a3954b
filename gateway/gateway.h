// The gateway: a plant's links polled and their values, health and write
// outcomes published to an MQTT broker, and writes taken from it. Every
// link's cycle runs on its own thread; the gateway's thread only turns
// signals into messages, and messages go out through a bounded queue, so a
// slow or absent broker never holds a line up. Lives in a thread with an
// event loop; prints nothing (its lines go to the log sink).
#ifndef SNPXGATEWAY_GATEWAY_H
#define SNPXGATEWAY_GATEWAY_H

#include "gatewayfigures.h"
#include "gatewaylink.h"
#include "gatewaylog.h"
#include "metricsendpoint.h"
#include "mqttclient.h"
#include "plantconfig.h"
#include "publishqueue.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <memory>
#include <vector>

struct GatewayOptions {
    QString driverPath;          // empty: the link library's default
    QByteArray password;         // read by readBrokerPassword()
    int reconnectMinS = 1;
    int reconnectMaxS = 30;
};

class Gateway : public QObject {
    Q_OBJECT
public:
    Gateway(const PlantConfig &config, const GatewayOptions &options, LogSink log, QObject *parent = nullptr);
    ~Gateway() override;

    // Connects (in the background), opens every link and serves the metrics when
    // [metrics] asks; false with *error when the broker's settings cannot be used or
    // the metrics' address cannot be listened on. A link whose line does not open is retried.
    bool start(QString *error);
    // Links closed, their status and the gateway's published offline with `reason`,
    // given up to waitMs to reach the broker, then the session ends without its will.
    void stop(const QString &reason = QStringLiteral("stopped"), int waitMs = 2000);
    // A new config: links whose settings changed are restarted, the others untouched.
    // The [mqtt] and [metrics] sections are the ones the gateway started with.
    void reload(const PlantConfig &config);

    BrokerFigures brokerFigures() const;
    QVector<LinkFigures> linkFigures() const;

private:
    struct Entry;
    Entry *addLink(const LinkConfig &config);
    void publish(const OutgoingMessage &message);
    void drain();
    void connected();
    void publishValue(Entry *e, int variable);
    void publishStale(Entry *e);
    void publishLinkStatus(Entry *e);
    void publishAll();
    void handleMessage(const IncomingMessage &message);
    void answer(const IncomingMessage &request, const QString &link, const QString &name, const WriteOutcome &outcome);
    void log(LogLevel level, const QString &text) const;
    void updateMetrics();

    PlantConfig plant;
    GatewayOptions options;
    LogSink sink;
    MqttClient client;
    PublishQueue queue;
    std::vector<std::unique_ptr<Entry>> entries;
    QTimer statusTimer;
    QTimer intervalTimer;
    MetricsEndpoint metrics;
    QTimer metricsTimer;
    quint64 publishedCount = 0;
    int failedAttempts = 0;
    bool stopped = false;
};

// The broker's password as [mqtt] says where it is: a file (its first line) or an
// environment variable. True with an empty password when none is asked for.
bool readBrokerPassword(const MqttConfig &mqtt, QByteArray *password, QString *error);
// The client id as [mqtt] gives it, or "snpx-gateway-" and the host's name.
QString gatewayClientId(const MqttConfig &mqtt);

#endif
