// A broker's client as a plant's subscriber or a SCADA's writer would be:
// libmosquitto straight, MQTT 5, its own network thread; what it received is
// kept under a lock for the test to look at while the gateway runs.
#ifndef GATEWAYTESTS_TESTCLIENT_H
#define GATEWAYTESTS_TESTCLIENT_H

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <functional>

struct mosquitto;

struct Received {
    QString topic;
    QByteArray payload;
    bool retained = false;
    QByteArray correlationData;
    QJsonObject json() const;
};

class TestClient {
public:
    explicit TestClient(const QString &id);
    ~TestClient();

    // Connects and subscribes to `filter` (when given); true once subscribed.
    bool connectTo(quint16 port, const QString &filter = QString());
    // A request: with a response topic and correlation data when not empty.
    bool publish(const QString &topic, const QByteArray &payload, const QString &responseTopic = QString(),
                 const QByteArray &correlation = QByteArray());

    QVector<Received> received() const;
    QVector<Received> on(const QString &topic) const;
    // The last message of `topic`, or an empty one.
    Received last(const QString &topic) const;
    void clear();
    // How many messages came so far: waitFor() from here looks only at newer ones.
    int mark() const;
    // Turns the event loop until a message on `topic` (the from-th received or later) satisfies `accept`.
    bool waitFor(const QString &topic, const std::function<bool(const Received &)> &accept, int timeoutMs, int from = 0);

private:
    struct Callbacks;
    mosquitto *mosq = nullptr;
    mutable QMutex lock;
    QVector<Received> messages;
    bool subscribed = false;
    bool connected = false;
};

#endif
