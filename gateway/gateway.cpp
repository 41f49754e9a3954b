/*
 * Carries values from PLC links to an MQTT broker and write requests back, answering each request
 * it recognises. Link signals, timers and broker events end in publish(), which queues a message;
 * drain() then hands queued ones to the client while the session is up and has room, and each
 * acknowledgement pulls more. Writes come in through handleMessage(), wait in their link's entry
 * under the id the link gave, and are answered when the link reports their end. start() sets
 * everything going, reload() swaps links under the running session, and stop() flushes and ends
 * it.
 */
#include "gateway.h"

#include "linkchange.h"
#include "setpayload.h"
#include "topics.h"

#include <QtCore/QDateTime>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSysInfo>

namespace {

// Messages handed to the broker and not yet acknowledged: the rest wait in the queue.
constexpr int maxInFlight = 64;
// How fresh a scrape's figures are.
constexpr int metricsRefreshMs = 1000;
// A password file longer than this holds no password.
constexpr qint64 maxPasswordBytes = 4096;

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

OutgoingMessage retained(const QString &topic, const QByteArray &payload)
{
    OutgoingMessage m;
    m.topic = topic;
    m.payload = payload;
    m.retain = true;
    return m;
}

// A write's outcome: each one must arrive, none replaces another.
OutgoingMessage outcomeMessage(const QString &topic, const QByteArray &payload, const QByteArray &correlation)
{
    OutgoingMessage m;
    m.topic = topic;
    m.payload = payload;
    m.replaceable = false;
    m.correlationData = correlation;
    return m;
}

// A response topic a client may ask for: no wildcard, nothing the broker keeps for
// itself, and nothing under the gateway's own topics but a write's outcome, so that
// a client cannot have the gateway publish in its name.
bool isResponseTopic(const QString &prefix, const QString &topic)
{
    if (topic.isEmpty() || topic.startsWith(QLatin1Char('$')) || topic.contains(QLatin1Char('+'))
        || topic.contains(QLatin1Char('#')))
        return false;
    // With prefix "plant", "plant/a/b/set/result" passes and "plant/a/status" does not. The added
    // slash keeps "plant2/x" from counting as a topic under "plant".
    if (topic == prefix || topic.startsWith(prefix + QLatin1Char('/')))
        return topic.endsWith(QStringLiteral("/set/result"));
    return true;
}

} // namespace

// One link with its unanswered writes and counters. The handlers connected in addLink() hold its
// raw address, so it lives behind a unique_ptr: the address stays the same when the entries vector
// grows or reload() moves the entry.
struct Gateway::Entry {
    // The whole request is kept because the answer needs its response topic and correlation data
    // long after handleMessage() has returned.
    struct PendingWrite {
        IncomingMessage request;
        QString name;
    };
    std::unique_ptr<GatewayLink> link;
    QHash<int, PendingWrite> writes;
    // Counters last as long as the entry: a link kept by reload() goes on counting, a restarted
    // one begins at 0. A write the link took and ended in any way but Delivered counts as lost;
    // refused counts those turned away before reaching the link.
    quint64 delivered = 0;
    quint64 lost = 0;
    quint64 refused = 0;
    int loggedOnline = -1;   // what the log last said: -1 nothing yet
};

Gateway::Gateway(const PlantConfig &config, const GatewayOptions &o, LogSink log, QObject *parent)
    : QObject(parent), plant(config), options(o), sink(std::move(log)), queue(config.mqtt.queueLimit)
{
    connect(&client, &MqttClient::connected, this, &Gateway::connected);
    // The constructor's parameter hides the member function log() and has been moved from, hence
    // this->log. Once stopped is set, the disconnect is the gateway's own doing and no warning is
    // due.
    connect(&client, &MqttClient::disconnected, this, [this](const QString &why) {
        if (!stopped)
            this->log(LogLevel::Warning, QStringLiteral("broker: %1; reconnecting").arg(why));
    });
    // The first failure finds the counter at 0 and warns, the next finds 1 and goes to debug;
    // connected() sets it back to 0 for the next outage.
    connect(&client, &MqttClient::connectFailed, this, [this](const QString &why) {
        // Once per outage at the warning level: the back-off keeps trying.
        this->log(failedAttempts++ == 0 ? LogLevel::Warning : LogLevel::Debug,
                  QStringLiteral("broker: cannot connect (%1); retrying").arg(why));
    });
    // An acknowledgement frees a place in flight. Without this, a queue held back by a full window
    // would move only when something new was published.
    connect(&client, &MqttClient::acknowledged, this, &Gateway::drain);
    connect(&client, &MqttClient::messageArrived, this, &Gateway::handleMessage);
    statusTimer.setInterval(plant.mqtt.statusIntervalMs);
    connect(&statusTimer, &QTimer::timeout, this, [this] {
        for (const auto &e : entries)
            publishLinkStatus(e.get());
    });
    metricsTimer.setInterval(metricsRefreshMs);
    connect(&metricsTimer, &QTimer::timeout, this, &Gateway::updateMetrics);
    // With an interval of 0 or less the timer is neither connected nor started, and values go out
    // on a change, on going stale and on a new broker session.
    if (plant.mqtt.publishIntervalMs > 0) {
        intervalTimer.setInterval(plant.mqtt.publishIntervalMs);
        connect(&intervalTimer, &QTimer::timeout, this, [this] {
            for (const auto &e : entries)
                for (int i = 0; i < e->link->config().variables.size(); ++i)
                    if (e->link->hasValue(i))
                        publishValue(e.get(), i);
        });
    }
}

Gateway::~Gateway() { stop(); }

// On false nothing is left running: the metrics listener comes first, is stopped again if the
// client cannot start, and no link is opened before both have succeeded.
bool Gateway::start(QString *error)
{
    const MqttConfig &m = plant.mqtt;
    MqttSession s;
    s.host = m.host;
    s.port = m.brokerPort();
    s.clientId = gatewayClientId(m);
    s.keepaliveS = m.keepaliveS;
    s.username = m.username;
    s.password = options.password;
    s.tls = m.tls;
    s.caFile = m.caFile;
    s.certFile = m.certFile;
    s.keyFile = m.keyFile;
    s.tlsInsecure = m.tlsInsecure;
    // The broker sends the will on the gateway's behalf if the connection breaks. Its text is
    // fixed when the session is set up, so it carries no time, unlike the status messages
    // published later.
    s.willTopic = gatewayStatusTopic(m.prefix);
    s.willPayload = gatewayStatusPayload(false, QStringLiteral("connection lost"));
    s.reconnectMinS = options.reconnectMinS;
    s.reconnectMaxS = options.reconnectMaxS;
    if (plant.metrics.enabled && !metrics.start(plant.metrics.listen, error))
        return false;
    if (!client.start(s, error)) {
        metrics.stop();
        return false;
    }
    log(LogLevel::Info, QStringLiteral("broker %1:%2 as '%3'%4, topics under %5/")
                            .arg(s.host).arg(s.port).arg(s.clientId, s.tls ? QStringLiteral(" over TLS") : QString(), m.prefix));
    // Links open without waiting for the broker; what they publish meanwhile stays in the queue.
    // addLink() connects the signals before open() runs, so none of the first ones is missed.
    for (const LinkConfig &config : plant.links)
        addLink(config)->link->open();
    statusTimer.start();
    if (plant.mqtt.publishIntervalMs > 0)
        intervalTimer.start();
    if (metrics.isListening()) {
        log(LogLevel::Info, QStringLiteral("metrics on http://%1/metrics").arg(plant.metrics.listen));
        // Fills in the figures at once, so that a scrape before the timer's first tick finds them.
        updateMetrics();
        metricsTimer.start();
    }
    return true;
}

// Builds the entry and its connections but does not open the link. The returned pointer is owned
// by entries.
Gateway::Entry *Gateway::addLink(const LinkConfig &config)
{
    auto entry = std::make_unique<Entry>();
    Entry *e = entry.get();
    e->link = std::make_unique<GatewayLink>(config, options.driverPath);
    GatewayLink *l = e->link.get();
    // The captured e cannot dangle: the entry owns the link, and Qt drops these connections when
    // the link is destroyed.
    connect(l, &GatewayLink::valueChanged, this, [this, e](int i) { publishValue(e, i); });
    connect(l, &GatewayLink::wentStale, this, [this, e] { publishStale(e); });
    connect(l, &GatewayLink::healthChanged, this, [this, e] {
        // For a new link loggedOnline is -1, so an offline report while opening stays silent
        // unless the state is Failed, which logs and stores 0. Going online then stores 1, and the
        // next offline report logs whatever its state.
        const bool online = e->link->online();
        const bool failed = e->link->health().state == snpx::stateName(snpx::Link::State::Failed);
        // The log tells each flip once; the way up through opening and attaching is no news.
        if (int(online) != e->loggedOnline && (online || e->loggedOnline == 1 || failed)) {
            e->loggedOnline = int(online);
            log(online ? LogLevel::Info : LogLevel::Warning,
                QStringLiteral("link '%1': %2").arg(e->link->config().name,
                                                    online ? QStringLiteral("online")
                                                           : QStringLiteral("offline (%1)").arg(e->link->offlineReason())));
        }
        publishLinkStatus(e);
    });
    connect(l, &GatewayLink::writeEnded, this, [this, e](int id, const WriteOutcome &outcome) {
        const auto it = e->writes.find(id);
        if (it == e->writes.end())
            return;
        // Copied before the erase, which invalidates the iterator and destroys the stored request.
        const Entry::PendingWrite w = it.value();
        e->writes.erase(it);
        if (outcome.kind == WriteOutcome::Kind::Delivered)
            ++e->delivered;
        else
            ++e->lost;
        answer(w.request, e->link->config().name, w.name, outcome);
    });
    entries.push_back(std::move(entry));
    return e;
}

// Only the first call does anything. The reason goes into the published statuses, and waitMs
// bounds the time spent getting the queue out to the broker.
void Gateway::stop(const QString &reason, int waitMs)
{
    if (stopped)
        return;
    // Set before anything else, so that a nested call from the event processing below returns at
    // once and the closing session logs no warning.
    stopped = true;
    statusTimer.stop();
    intervalTimer.stop();
    metricsTimer.stop();
    for (const auto &e : entries)
        e->link->close();
    // The writes the closing ended are answered before the session goes.
    QCoreApplication::processEvents();
    for (const auto &e : entries) {
        // A changed copy of the health: subscribers see the link offline with the gateway's
        // reason, whatever the link itself last reported. Its values stay readable at the broker,
        // marked stale.
        LinkHealth h = e->link->health();
        h.online = false;
        h.reason = reason;
        publish(retained(linkStatusTopic(plant.mqtt.prefix, e->link->config().name), linkStatusPayload(h, nowMs())));
        publishStale(e.get());
    }
    // An orderly MQTT disconnect makes the broker discard the will, so the offline status has to
    // be published here, while the session is still up.
    publish(retained(gatewayStatusTopic(plant.mqtt.prefix), gatewayStatusPayload(false, reason, nowMs())));
    const qint64 until = nowMs() + waitMs;
    while (client.isConnected() && (!queue.isEmpty() || client.inFlight() > 0) && nowMs() < until) {
        drain();
        // The clock may pass the deadline between the loop's test and this call; a remainder of -3
        // then becomes a wait of 1 ms instead of a negative one.
        client.waitAcknowledged(int(qMax<qint64>(1, until - nowMs())));
    }
    if (!queue.isEmpty() || client.inFlight() > 0)
        log(LogLevel::Warning, QStringLiteral("broker: %1 messages not delivered at the stop").arg(queue.size() + client.inFlight()));
    client.stop();
    metrics.stop();
    log(LogLevel::Info, QStringLiteral("stopped: %1").arg(reason));
}

// Matches links by name: an unchanged one runs on untouched, a changed one is closed and built
// anew, and one no longer named is removed with its topics.
void Gateway::reload(const PlantConfig &config)
{
    QStringList kept, restarted, added, removed;
    std::vector<std::unique_ptr<Entry>> old;
    old.swap(entries);
    for (const LinkConfig &next : config.links) {
        // Slots already moved to entries or reset are null, hence the test before the name is
        // compared.
        auto it = std::find_if(old.begin(), old.end(),
                               [&](const std::unique_ptr<Entry> &e) { return e && e->link->config().name == next.name; });
        if (it != old.end() && sameLink((*it)->link->config(), next)) {
            // The entry moves with its pending writes and counters, and leaves a null slot that
            // the removal loop skips.
            entries.push_back(std::move(*it));
            kept << next.name;
            continue;
        }
        // The old link is closed and destroyed before its successor opens, so the two never run
        // side by side.
        if (it != old.end()) {
            (*it)->link->close();
            it->reset();
            restarted << next.name;
        } else {
            added << next.name;
        }
        addLink(next)->link->open();
    }
    for (auto &e : old) {
        if (!e)
            continue;
        // Its topics go: an empty retained message clears what the broker keeps.
        const LinkConfig &c = e->link->config();
        // Closing comes before the clearing: a status or stale value published while the link
        // closes would otherwise follow the empty message and stay at the broker. The reference c
        // points into the link, so e.reset() has to come last.
        e->link->close();
        publish(retained(linkStatusTopic(plant.mqtt.prefix, c.name), QByteArray()));
        for (const VariableConfig &v : c.variables)
            publish(retained(valueTopic(plant.mqtt.prefix, c.name, v.name), QByteArray()));
        removed << c.name;
        e.reset();
    }
    // The running session, its topics and the timers were set up from the old broker settings, so
    // these stay in force and a changed mqtt section has no effect here.
    const MqttConfig mqtt = plant.mqtt;
    plant = config;
    plant.mqtt = mqtt;
    log(LogLevel::Info, QStringLiteral("config re-read: %1 kept, %2 restarted, %3 added, %4 removed")
                            .arg(kept.size()).arg(restarted.size()).arg(added.size()).arg(removed.size()));
}

void Gateway::publish(const OutgoingMessage &message)
{
    queue.push(message);
    drain();
}

void Gateway::drain()
{
    // The lower of the gateway's own limit and the client's: a send quota of 20 gives 20, one of
    // 1000 gives 64.
    const int quota = qMin(maxInFlight, client.sendQuota());
    while (client.isConnected() && client.inFlight() < quota && !queue.isEmpty()) {
        const OutgoingMessage m = queue.take();
        if (!client.publish(m)) {
            // The session went meanwhile: it waits for the next one.
            queue.push(m);
            // Going on would take the same messages again and again for as long as the client
            // refuses them yet still counts as connected.
            return;
        }
        ++publishedCount;
    }
}

// Runs for every new session, the first and each reconnect, so the subscription and the retained
// state are renewed each time.
void Gateway::connected()
{
    failedAttempts = 0;
    log(LogLevel::Info, QStringLiteral("broker: connected"));
    client.subscribe(setFilter(plant.mqtt.prefix));
    publishAll();
}

void Gateway::publishAll()
{
    // Replaces the "connection lost" will that the broker may have published when the previous
    // session broke.
    publish(retained(gatewayStatusTopic(plant.mqtt.prefix), gatewayStatusPayload(true, QString(), nowMs())));
    for (const auto &e : entries) {
        publishLinkStatus(e.get());
        for (int i = 0; i < e->link->config().variables.size(); ++i)
            if (e->link->hasValue(i))
                publishValue(e.get(), i);
    }
}

void Gateway::publishValue(Entry *e, int variable)
{
    const LinkConfig &c = e->link->config();
    const VariableConfig &v = c.variables.at(variable);
    publish(retained(valueTopic(plant.mqtt.prefix, c.name, v.name),
             valuePayload(v, e->link->elements(variable), e->link->readAtMs(variable), e->link->quality())));
}

void Gateway::publishStale(Entry *e)
{
    const LinkConfig &c = e->link->config();
    // The last elements and their read time go out unchanged with only the quality overridden; a
    // variable that was never read has nothing to mark and is skipped.
    for (int i = 0; i < c.variables.size(); ++i)
        if (e->link->hasValue(i))
            publish(retained(valueTopic(plant.mqtt.prefix, c.name, c.variables.at(i).name),
                     valuePayload(c.variables.at(i), e->link->elements(i), e->link->readAtMs(i), Quality::Stale)));
}

void Gateway::publishLinkStatus(Entry *e)
{
    publish(retained(linkStatusTopic(plant.mqtt.prefix, e->link->config().name),
                     linkStatusPayload(e->link->health(), nowMs())));
}

// The checks run from topic to link state, and the first that fails ends the request with a
// refusal. A topic that is not a set topic is ignored without an answer.
void Gateway::handleMessage(const IncomingMessage &m)
{
    QString linkName, name;
    if (!parseSetTopic(plant.mqtt.prefix, m.topic, &linkName, &name))
        return;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const std::unique_ptr<Entry> &e) { return e->link->config().name == linkName; });
    Entry *e = it == entries.end() ? nullptr : it->get();
    const auto refuse = [&](const QString &why) {
        // A request for an unknown link has no entry to count it in; it is still logged and
        // answered.
        if (e)
            ++e->refused;
        log(LogLevel::Info, QStringLiteral("write %1/%2 refused: %3").arg(linkName, name, why));
        answer(m, linkName, name, WriteOutcome{WriteOutcome::Kind::Refused, why});
    };
    if (!e)
        return refuse(QStringLiteral("unknown link '%1'").arg(linkName));
    const LinkConfig &c = e->link->config();
    const VariableConfig *v = c.variable(name);
    if (!v)
        return refuse(QStringLiteral("unknown name '%1' in link '%2'").arg(name, linkName));
    if (!v->writable)
        return refuse(QStringLiteral("'%1' is not writable (the config's writable = true allows it)").arg(name));
    QVector<quint16> elements;
    QString why;
    if (!parseSetPayload(*v, m.payload, &elements, &why))
        return refuse(why);
    // A write for an offline link is refused, not stored, so it cannot reach the PLC at some later
    // time. The payload was parsed before this, so a malformed one is reported as such even while
    // the link is down.
    if (!e->link->online())
        return refuse(QStringLiteral("link '%1' is offline: %2").arg(linkName, e->link->offlineReason()));
    // The id is known only once write() returns, so writeEnded has to come after that: its handler
    // ignores an id that is not in writes.
    const int id = e->link->write(*v, elements);
    e->writes.insert(id, Entry::PendingWrite{m, name});
    log(LogLevel::Debug, QStringLiteral("write %1/%2 queued as %3").arg(linkName, name).arg(id));
}

void Gateway::answer(const IncomingMessage &request, const QString &link, const QString &name,
                     const WriteOutcome &outcome)
{
    const QByteArray payload = writeOutcomePayload(link, name, outcome, nowMs());
    const QString prefix = plant.mqtt.prefix;
    // The requester's own topic is an extra. If it is missing or not allowed, the outcome still
    // goes to the variable's result topic below, with the same correlation data.
    if (!request.responseTopic.isEmpty()) {
        if (isResponseTopic(prefix, request.responseTopic))
            publish(outcomeMessage(request.responseTopic, payload, request.correlationData));
        else
            log(LogLevel::Warning, QStringLiteral("write %1/%2: response topic '%3' not used: a plain topic outside %4/ is")
                                       .arg(link, name, request.responseTopic, prefix));
    }
    publish(outcomeMessage(setResultTopic(prefix, link, name), payload, request.correlationData));
}

BrokerFigures Gateway::brokerFigures() const
{
    BrokerFigures f;
    f.published = publishedCount;
    f.replaced = queue.replaced();
    f.dropped = queue.dropped();
    f.connects = client.connects();
    f.waiting = queue.size();
    f.connected = client.isConnected();
    return f;
}

QVector<LinkFigures> Gateway::linkFigures() const
{
    QVector<LinkFigures> out;
    for (const auto &e : entries) {
        LinkFigures f;
        f.name = e->link->config().name;
        f.figures = e->link->figures();
        f.attaches = e->link->attaches();
        f.writesDelivered = e->delivered;
        f.writesLost = e->lost;
        f.writesRefused = e->refused;
        f.online = e->link->online();
        out.append(f);
    }
    return out;
}

// Pushes a snapshot to the metrics server; the timer repeats this every metricsRefreshMs.
void Gateway::updateMetrics() { metrics.update(brokerFigures(), linkFigures()); }

void Gateway::log(LogLevel level, const QString &text) const
{
    if (sink)
        sink(level, text);
}

// The environment variable wins over the file; with neither configured the password is empty and
// the call succeeds. The error text is written only when false is returned.
bool readBrokerPassword(const MqttConfig &mqtt, QByteArray *password, QString *error)
{
    *password = QByteArray();
    if (!mqtt.passwordEnv.isEmpty()) {
        const QByteArray name = mqtt.passwordEnv.toLocal8Bit();
        // Only an unset variable is an error; one that is set but empty gives an empty password.
        if (!qEnvironmentVariableIsSet(name.constData())) {
            *error = QStringLiteral("password-env: the environment has no %1").arg(mqtt.passwordEnv);
            return false;
        }
        *password = qgetenv(name.constData());
        return true;
    }
    if (mqtt.passwordFile.isEmpty())
        return true;
    QFile file(mqtt.passwordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("password-file %1: %2").arg(mqtt.passwordFile, file.errorString());
        return false;
    }
    // Asking for one byte past the limit tells a file of exactly 4096 bytes, which is accepted,
    // from a longer one, without reading all of it.
    const QByteArray text = file.read(maxPasswordBytes + 1);
    if (text.size() > maxPasswordBytes) {
        *error = QStringLiteral("password-file %1: over %2 bytes").arg(mqtt.passwordFile).arg(maxPasswordBytes);
        return false;
    }
    // Its first line, without the line's end: editors add one.
    *password = text.left(text.indexOf('\n') < 0 ? text.size() : text.indexOf('\n'));
    // A file holding "abc\r\n" is cut to "abc\r" above and to "abc" here. Spaces stay, as part of
    // the password.
    if (password->endsWith('\r'))
        password->chop(1);
    return true;
}

// An MQTT broker drops an existing session when another client connects with the same id, so two
// gateways on one host each need a configured id; the fallback depends on the host name alone.
QString gatewayClientId(const MqttConfig &mqtt)
{
    if (!mqtt.clientId.isEmpty())
        return mqtt.clientId;
    QString host = QSysInfo::machineHostName();
    // A host "plc.room 1" becomes "plc_room_1", giving the id "snpx-gateway-plc_room_1".
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return QStringLiteral("snpx-gateway-") + host;
}
