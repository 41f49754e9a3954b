// What a gateway to an MQTT broker takes from a plant's config file: the
// broker, how to log in and the topics' prefix ([mqtt]), and where the
// metrics are served ([metrics]). The model only; configparser.h reads it.
#ifndef SNPXCONFIG_GATEWAYCONFIG_H
#define SNPXCONFIG_GATEWAYCONFIG_H

#include <QtCore/QString>

struct MqttConfig {
    bool present = false;             // the file has an [mqtt] section
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0;                 // 0: 1883, or 8883 with TLS
    QString clientId;                 // empty: "snpx-gateway-" and the host's name
    int keepaliveS = 30;
    QString username;
    // The password never stands in the file nor on a command line: a file that
    // holds it, or an environment variable's name.
    QString passwordFile;
    QString passwordEnv;
    QString prefix = QStringLiteral("snpx");
    int publishIntervalMs = 0;        // 0: values on change only
    int statusIntervalMs = 5000;      // the links' figures in their status
    int queueLimit = 10000;           // messages waiting for the broker
    bool tls = false;                 // [mqtt.tls]
    QString caFile;
    QString certFile;                 // with keyFile: a client certificate
    QString keyFile;
    bool tlsInsecure = false;         // no check of the broker's name against its certificate

    quint16 brokerPort() const { return port != 0 ? port : (tls ? 8883 : 1883); }
};

struct MetricsConfig {
    bool enabled = false;             // off unless [metrics] gives an address
    QString listen;                   // "HOST:PORT"
};

// A topic prefix: one or more levels, none empty, no wildcard, no '$' first.
bool isTopicPrefix(const QString &prefix, QString *why);

#endif
