// One MQTT 5 session with a broker over libmosquitto: its own network thread
// (which connects, reconnects with back-off and keeps the session alive),
// while every signal comes in the thread the client lives in. publish()
// never waits for the network: a message goes to the library's buffer or,
// when there is no connection, is refused at once.
#ifndef SNPXGATEWAY_MQTTCLIENT_H
#define SNPXGATEWAY_MQTTCLIENT_H

#include "publishqueue.h"
#include "threadhandover.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

struct mosquitto;

struct MqttSession {
    QString host;
    quint16 port = 1883;
    QString clientId;
    int keepaliveS = 30;
    QString username;
    QByteArray password;            // from a file or the environment, never a command line
    bool tls = false;
    QString caFile;
    QString certFile;
    QString keyFile;
    bool tlsInsecure = false;
    QString willTopic;              // retained, sent by the broker when the session dies
    QByteArray willPayload;
    int reconnectMinS = 1;          // the back-off between attempts doubles up to reconnectMaxS
    int reconnectMaxS = 30;
};

// A message from the broker, with what an MQTT 5 request brings along.
struct IncomingMessage {
    QString topic;
    QByteArray payload;
    QString responseTopic;
    QByteArray correlationData;
};

class MqttClient : public QObject {
    Q_OBJECT
public:
    explicit MqttClient(QObject *parent = nullptr);
    ~MqttClient() override;   // stop()

    // Starts the network thread, which connects and keeps reconnecting. False, with
    // *error, when the settings cannot be used (e.g. a TLS file that does not read).
    bool start(const MqttSession &session, QString *error);
    // Ends the session without its will (a clean stop) and the network thread.
    void stop();

    bool isConnected() const { return connectedNow; }
    // False when not connected or the library refused it; the message is not kept.
    bool publish(const OutgoingMessage &message);
    bool subscribe(const QString &filter);
    // Messages at QoS 1 handed to the library and not yet acknowledged by the broker.
    int inFlight() const { return int(unacknowledged.size()); }
    // How many messages the broker takes unacknowledged in this session. Past it the
    // library would hold messages back in an order of its own.
    int sendQuota() const { return receiveMaximum; }
    // True once every message in flight is acknowledged, false after timeoutMs.
    bool waitAcknowledged(int timeoutMs);
    quint64 connects() const { return connectCount; }

signals:
    void connected();
    void disconnected(const QString &reason);
    void connectFailed(const QString &reason);   // an attempt that did not open a session
    void acknowledged();                // a message in flight reached the broker
    void messageArrived(const IncomingMessage &message);

private:
    struct Callbacks;   // the library's, on its network thread
    friend struct Callbacks;

    mosquitto *mosq = nullptr;
    bool running = false;
    bool connectedNow = false;
    QSet<int> unacknowledged;
    quint64 connectCount = 0;
    int receiveMaximum = 1;
    ThreadHandOver handOver{this};   // the callbacks' news, run in this client's thread
};

Q_DECLARE_METATYPE(IncomingMessage)

#endif
