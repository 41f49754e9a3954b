/*
 * Runs one broker session over two threads: the library's network thread calls the functions in
 * Callbacks, and each of them posts a lambda that runs in the client's own thread. The connection
 * flag, the set of unacknowledged ids and the counters are touched only by those lambdas and by
 * the client's methods, so they need no lock. start() sets everything up before the network thread
 * exists, and stop() ends that thread before the handle is destroyed. publish() and subscribe()
 * work only between a successful connect lambda and the next disconnect.
 */
#include "mqttclient.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

void initLibrary()
{
    // The flag is static, so it is shared by all clients in the process: library and metatype are
    // set up by the first constructor and later ones pass straight through. The registered
    // metatype lets messageArrived() cross threads in a queued connection.
    static std::once_flag once;
    std::call_once(once, [] {
        mosquitto_lib_init();
        qRegisterMetaType<IncomingMessage>();
    });
}

QString errorText(int rc)
{
    // MOSQ_ERR_ERRNO only says that a system call failed; the cause is in errno, so call this
    // before anything else can overwrite it.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

QByteArray fileName(const QString &path) { return path.toLocal8Bit(); }

// The library takes a null pointer as "not given", while an empty string would be a file name. The
// result points into the array, which must outlive the call that uses it.
const char *orNull(const QByteArray &text) { return text.isEmpty() ? nullptr : text.constData(); }

} // namespace

// Each runs on the library's thread and hands its news to the client's thread;
// a client already gone takes none (its hand-over goes with it).
struct MqttClient::Callbacks {
    static void connect(mosquitto *, void *self, int rc, int, const mosquitto_property *props)
    {
        auto *c = static_cast<MqttClient *>(self);
        const QString why = rc == 0 ? QString() : QString::fromUtf8(mosquitto_reason_string(rc));
        // What the broker takes unacknowledged; MQTT 5 says 65535 when it does not say.
        uint16_t receiveMaximum = 65535;
        mosquitto_property_read_int16(props, MQTT_PROP_RECEIVE_MAXIMUM, &receiveMaximum, false);
        // Everything the lambda needs is captured by value, as it runs after this callback has
        // returned. The state is set before each signal, so a slot on connected() can already
        // publish.
        c->handOver.post([c, rc, why, receiveMaximum] {
            if (rc != 0) {
                c->connectedNow = false;
                emit c->connectFailed(QStringLiteral("refused: %1").arg(why));
                return;
            }
            c->connectedNow = true;
            c->receiveMaximum = receiveMaximum;
            ++c->connectCount;
            emit c->connected();
        });
    }

    static void disconnect(mosquitto *, void *self, int rc, const mosquitto_property *)
    {
        auto *c = static_cast<MqttClient *>(self);
        const QString why = rc == 0 ? QStringLiteral("disconnected") : QStringLiteral("connection lost (%1)").arg(errorText(rc));
        c->handOver.post([c, why] {
            // The old flag decides the signal: the end of an open session is disconnected(), an
            // attempt that never opened one is connectFailed().
            const bool was = c->connectedNow;
            c->connectedNow = false;
            c->unacknowledged.clear();   // the session ends: their acknowledgements may never come
            if (was)
                emit c->disconnected(why);
            else
                emit c->connectFailed(why);
        });
    }

    static void publish(mosquitto *, void *self, int mid, int, const mosquitto_property *)
    {
        auto *c = static_cast<MqttClient *>(self);
        c->handOver.post([c, mid] {
            // An id no longer in the set, for instance one cleared by a disconnect, gives no
            // signal.
            if (c->unacknowledged.remove(mid))
                emit c->acknowledged();
        });
    }

    static void message(mosquitto *, void *self, const mosquitto_message *m, const mosquitto_property *props)
    {
        auto *c = static_cast<MqttClient *>(self);
        IncomingMessage in;
        in.topic = QString::fromUtf8(m->topic);
        // Deep copies, since the library frees the message once the callback returns.
        in.payload = QByteArray(static_cast<const char *>(m->payload), m->payloadlen);
        char *response = nullptr;
        // The library allocates the string, and the correlation data below, with malloc; the
        // caller frees them, and only when the read succeeded.
        if (mosquitto_property_read_string(props, MQTT_PROP_RESPONSE_TOPIC, &response, false)) {
            in.responseTopic = QString::fromUtf8(response);
            free(response);
        }
        void *data = nullptr;
        uint16_t length = 0;
        if (mosquitto_property_read_binary(props, MQTT_PROP_CORRELATION_DATA, &data, &length, false)) {
            in.correlationData = QByteArray(static_cast<const char *>(data), length);
            free(data);
        }
        c->handOver.post([c, in] { emit c->messageArrived(in); });
    }
};

MqttClient::MqttClient(QObject *parent) : QObject(parent) { initLibrary(); }

MqttClient::~MqttClient() { stop(); }

bool MqttClient::start(const MqttSession &s, QString *error)
{
    // A second start() replaces the running session instead of leaking its handle and thread.
    stop();
    const QByteArray id = s.clientId.toUtf8();
    // The true asks for a clean session, so subscriptions do not outlive a connection: subscribe
    // again on each connected(). The last argument comes back to the callbacks as self.
    mosq = mosquitto_new(id.constData(), true, this);
    if (!mosq) {
        *error = QStringLiteral("cannot make an MQTT client: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(mosq, &Callbacks::connect);
    mosquitto_disconnect_v5_callback_set(mosq, &Callbacks::disconnect);
    mosquitto_publish_v5_callback_set(mosq, &Callbacks::publish);
    mosquitto_message_v5_callback_set(mosq, &Callbacks::message);
    mosquitto_reconnect_delay_set(mosq, unsigned(s.reconnectMinS), unsigned(s.reconnectMaxS), true);
    // From here each step runs only while rc is still success, so the error reported at the end
    // belongs to the first step that failed.
    int rc = MOSQ_ERR_SUCCESS;
    if (!s.username.isEmpty()) {
        const QByteArray user = s.username.toUtf8();
        // A null password sends the user name alone; an empty but non-null one is sent as an empty
        // password.
        rc = mosquitto_username_pw_set(mosq, user.constData(), s.password.isNull() ? nullptr : s.password.constData());
    }
    // The will travels in the connect packet, so it must be set before connecting. It goes out at
    // QoS 1, retained.
    if (rc == MOSQ_ERR_SUCCESS && !s.willTopic.isEmpty()) {
        const QByteArray topic = s.willTopic.toUtf8();
        rc = mosquitto_will_set_v5(mosq, topic.constData(), s.willPayload.size(), s.willPayload.constData(), 1, true, nullptr);
    }
    if (rc == MOSQ_ERR_SUCCESS && s.tls) {
        // Named locals keep the bytes alive while the library reads the pointers made from them.
        const QByteArray ca = fileName(s.caFile), cert = fileName(s.certFile), key = fileName(s.keyFile);
        rc = mosquitto_tls_set(mosq, orNull(ca), nullptr, orNull(cert), orNull(key), nullptr);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_insecure_set(mosq, s.tlsInsecure);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("TLS: %1 (ca-file %2%3)")
                         .arg(errorText(rc), s.caFile,
                              s.certFile.isEmpty() ? QString() : QStringLiteral(", cert-file %1, key-file %2").arg(s.certFile, s.keyFile));
            stop();
            return false;
        }
    }
    if (rc == MOSQ_ERR_SUCCESS) {
        const QByteArray host = s.host.toUtf8();
        // A broker not there yet is no error: the network thread tries again.
        rc = mosquitto_connect_bind_async(mosq, host.constData(), s.port, s.keepaliveS, nullptr);
        // These two codes are a failed system call, such as a refused connection, and a failed
        // host lookup. Others, such as an invalid argument, would fail again on each try and stay
        // errors.
        if (rc == MOSQ_ERR_ERRNO || rc == MOSQ_ERR_EAI)
            rc = MOSQ_ERR_SUCCESS;
    }
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_loop_start(mosq);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("MQTT client: %1").arg(errorText(rc));
        stop();
        return false;
    }
    // Set only once the thread exists; after an earlier failure stop() skips the disconnect and
    // just frees the handle.
    running = true;
    return true;
}

void MqttClient::stop()
{
    if (!mosq)
        return;
    if (running) {
        // The order matters: loop_stop without force waits for the thread to end, which it does
        // only because a disconnect was asked for first. Once it has ended no callback can use the
        // handle, and it can be destroyed.
        mosquitto_disconnect_v5(mosq, MQTT_RC_NORMAL_DISCONNECTION, nullptr);
        mosquitto_loop_stop(mosq, false);
        running = false;
    }
    mosquitto_destroy(mosq);
    mosq = nullptr;
    connectedNow = false;
    unacknowledged.clear();
}

bool MqttClient::publish(const OutgoingMessage &m)
{
    if (!mosq || !connectedNow)
        return false;
    mosquitto_property *props = nullptr;
    // MQTT gives this length 16 bits, so 70000 bytes would be cut to 65535.
    if (!m.correlationData.isEmpty())
        mosquitto_property_add_binary(&props, MQTT_PROP_CORRELATION_DATA, m.correlationData.constData(),
                                      uint16_t(qMin(m.correlationData.size(), 65535)));
    const QByteArray topic = m.topic.toUtf8();
    int mid = 0;
    const int rc = mosquitto_publish_v5(mosq, &mid, topic.constData(), m.payload.size(), m.payload.constData(), 1,
                                        m.retain, props);
    // The library has copied the properties, so the list is ours to free whether the publish
    // worked or not.
    mosquitto_property_free_all(&props);
    if (rc != MOSQ_ERR_SUCCESS)
        return false;
    // The acknowledgement may reach the network thread before this line, but its lambda runs in
    // this thread later, so the id is in the set by then.
    unacknowledged.insert(mid);
    return true;
}

bool MqttClient::subscribe(const QString &filter)
{
    if (!mosq || !connectedNow)
        return false;
    const QByteArray f = filter.toUtf8();
    // True means that the request was handed to the library, not that the broker has granted it.
    return mosquitto_subscribe_v5(mosq, nullptr, f.constData(), 1, 0, nullptr) == MOSQ_ERR_SUCCESS;
}

bool MqttClient::waitAcknowledged(int timeoutMs)
{
    if (!connectedNow || unacknowledged.isEmpty())
        return unacknowledged.isEmpty();
    // Acknowledgements arrive as work posted to this thread, so blocking would keep them out. The
    // nested loop lets them run, and with them any other slot of this thread, which callers must
    // be ready for.
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    const auto check = [&] {
        if (!connectedNow || unacknowledged.isEmpty())
            loop.quit();
    };
    // With the loop as context, the connections and the timer end with it, so nothing calls into a
    // loop that is gone.
    connect(this, &MqttClient::acknowledged, &loop, check);
    connect(this, &MqttClient::disconnected, &loop, check);
    loop.exec();
    return unacknowledged.isEmpty();
}
