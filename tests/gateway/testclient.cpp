/*
 * Wraps one libmosquitto client whose callbacks run on the library's network thread, while the
 * test calls the methods from its own. The two meet in the message list and the connected and
 * subscribed flags, all guarded by one mutex. connectTo() comes first, since it starts that
 * thread; after it the test publishes, takes a mark() and waits for messages that arrive from
 * there on.
 */
#include "testclient.h"

#include "plcbench.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QMutexLocker>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <cstdlib>

// Text that is not a JSON object gives an empty one, so lookups in it find nothing instead of
// failing.
QJsonObject Received::json() const { return QJsonDocument::fromJson(payload).object(); }

// The library takes plain function pointers, so these are static; `self` is the pointer given to
// mosquitto_new(). Being nested, they may reach the client's private members.
struct TestClient::Callbacks {
    static void connect(mosquitto *, void *self, int rc, int, const mosquitto_property *)
    {
        auto *c = static_cast<TestClient *>(self);
        QMutexLocker locked(&c->lock);
        // A refused connection has a non-zero code and leaves this false, so connectTo() gives up
        // at its timeout.
        c->connected = rc == 0;
    }
    static void subscribe(mosquitto *, void *self, int, int, const int *, const mosquitto_property *)
    {
        auto *c = static_cast<TestClient *>(self);
        QMutexLocker locked(&c->lock);
        c->subscribed = true;
    }
    static void message(mosquitto *, void *self, const mosquitto_message *m, const mosquitto_property *props)
    {
        auto *c = static_cast<TestClient *>(self);
        Received r;
        r.topic = QString::fromUtf8(m->topic);
        // Topic and payload are copied because the library frees the message once the callback
        // returns.
        r.payload = QByteArray(static_cast<const char *>(m->payload), m->payloadlen);
        r.retained = m->retain;
        void *data = nullptr;
        uint16_t length = 0;
        if (mosquitto_property_read_binary(props, MQTT_PROP_CORRELATION_DATA, &data, &length, false)) {
            r.correlationData = QByteArray(static_cast<const char *>(data), length);
            // The property reader hands out an allocated copy that the caller must free.
            free(data);
        }
        QMutexLocker locked(&c->lock);
        c->messages.append(r);
    }
};

TestClient::TestClient(const QString &id)
{
    mosquitto_lib_init();
    mosq = mosquitto_new(id.toUtf8().constData(), true, this);
    // The protocol version has to be set before connecting; without it the client would not speak
    // MQTT 5 and its properties would not be sent.
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(mosq, &Callbacks::connect);
    mosquitto_subscribe_v5_callback_set(mosq, &Callbacks::subscribe);
    mosquitto_message_v5_callback_set(mosq, &Callbacks::message);
}

TestClient::~TestClient()
{
    // The order matters: disconnecting lets the network thread finish, loop_stop() without force
    // waits for that, and only then may the client it used be destroyed.
    mosquitto_disconnect(mosq);
    mosquitto_loop_stop(mosq, false);
    mosquitto_destroy(mosq);
}

bool TestClient::connectTo(quint16 port, const QString &filter)
{
    // The call only begins the connection; the network thread completes it and reports through the
    // connect callback. 30 is the keepalive in seconds.
    if (mosquitto_connect_async(mosq, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS || mosquitto_loop_start(mosq) != MOSQ_ERR_SUCCESS)
        return false;
    if (!waitUntil([this] { QMutexLocker locked(&lock); return connected; }, 10000))
        return false;
    if (filter.isEmpty())
        return true;
    if (mosquitto_subscribe_v5(mosq, nullptr, filter.toUtf8().constData(), 1, 0, nullptr) != MOSQ_ERR_SUCCESS)
        return false;
    return waitUntil([this] { QMutexLocker locked(&lock); return subscribed; }, 10000);
}

bool TestClient::publish(const QString &topic, const QByteArray &payload, const QString &responseTopic,
                         const QByteArray &correlation)
{
    mosquitto_property *props = nullptr;
    // With neither property given the list stays null, and a plain message goes out.
    if (!responseTopic.isEmpty())
        mosquitto_property_add_string(&props, MQTT_PROP_RESPONSE_TOPIC, responseTopic.toUtf8().constData());
    if (!correlation.isEmpty())
        mosquitto_property_add_binary(&props, MQTT_PROP_CORRELATION_DATA, correlation.constData(), uint16_t(correlation.size()));
    const int rc = mosquitto_publish_v5(mosq, nullptr, topic.toUtf8().constData(), payload.size(), payload.constData(), 1,
                                        false, props);
    mosquitto_property_free_all(&props);
    // Sent with QoS 1 and not retained. True means that the library accepted the message, not that
    // the broker has acknowledged it.
    return rc == MOSQ_ERR_SUCCESS;
}

QVector<Received> TestClient::received() const
{
    // A copy of its own, not one sharing the list: the library's thread appends to
    // the list in place while this one is read.
    QMutexLocker locked(&lock);
    QVector<Received> copy;
    copy.reserve(messages.size());
    for (const Received &r : messages)
        copy.append(r);
    return copy;
}

QVector<Received> TestClient::on(const QString &topic) const
{
    QVector<Received> out;
    for (const Received &r : received())
        if (r.topic == topic)
            out.append(r);
    return out;
}

Received TestClient::last(const QString &topic) const
{
    const QVector<Received> all = on(topic);
    return all.isEmpty() ? Received() : all.constLast();
}

void TestClient::clear()
{
    QMutexLocker locked(&lock);
    // Marks taken earlier no longer fit, since counting starts again at 0.
    messages.clear();
}

int TestClient::mark() const
{
    QMutexLocker locked(&lock);
    return messages.size();
}

bool TestClient::waitFor(const QString &topic, const std::function<bool(const Received &)> &accept, int timeoutMs, int from)
{
    // Kept between polls, so each message is judged once. With from = 3 and five messages
    // received, the first poll looks at 3 and 4 and the next begins at 5. `accept` runs on a copy,
    // without the lock held.
    int seen = from;
    return waitUntil([&] {
        const QVector<Received> all = received();
        for (; seen < all.size(); ++seen)
            if (all.at(seen).topic == topic && accept(all.at(seen)))
                return true;
        return false;
    }, timeoutMs);
}
