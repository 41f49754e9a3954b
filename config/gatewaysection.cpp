/*
 * Fills MqttConfig and MetricsConfig from their TOML tables and checks each value as it is read.
 * The two section readers return nothing: problems go into the TomlInput shared with the rest of
 * the config, and reading mostly continues so that several can be reported together.
 * readMqttSection passes a nested tls table on to readTls and checks the prefix with
 * isTopicPrefix, which is also open to other callers. Structs filled while errors were recorded
 * are not fit for use.
 */
#include "gatewaysection.h"

#include "hostport.h"

namespace {

const QStringList mqttKeys{QStringLiteral("host"),          QStringLiteral("port"),
                           QStringLiteral("client-id"),     QStringLiteral("keepalive-s"),
                           QStringLiteral("username"),      QStringLiteral("password-file"),
                           QStringLiteral("password-env"),  QStringLiteral("prefix"),
                           QStringLiteral("publish-interval-ms"), QStringLiteral("status-interval-ms"),
                           QStringLiteral("queue-limit"),   QStringLiteral("tls")};
const QStringList tlsKeys{QStringLiteral("ca-file"), QStringLiteral("cert-file"), QStringLiteral("key-file"),
                          QStringLiteral("insecure")};
const QStringList metricsKeys{QStringLiteral("listen")};

constexpr int hourMs = 3600000;
// MQTT's limit for a client id that every broker takes.
constexpr int maxClientId = 23;

// Up to 64 characters pass; the stricter 23 that every broker takes is only mentioned in the error
// text.
bool isPlainClientId(const QString &id)
{
    if (id.isEmpty() || id.size() > 64)
        return false;
    for (const QChar c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    return true;
}

void readTls(TomlInput *input, const TomlTable &table, MqttConfig *mqtt)
{
    // The table's presence alone turns TLS on. With no port given, brokerPort() then answers 8883
    // instead of 1883.
    mqtt->tls = true;
    input->checkKeys(table, tlsKeys, QStringLiteral("[mqtt.tls]"));
    // Missing and empty are treated alike, and the CA is demanded even with insecure = true.
    if (!input->string(table, QStringLiteral("ca-file"), &mqtt->caFile) || mqtt->caFile.isEmpty())
        input->error(input->place(table), QStringLiteral("[mqtt.tls] needs ca-file, the CA that signed the broker's certificate"));
    input->string(table, QStringLiteral("cert-file"), &mqtt->certFile);
    input->string(table, QStringLiteral("key-file"), &mqtt->keyFile);
    // True when exactly one of the two is empty: a certificate is no use without its key, nor a
    // key without its certificate.
    if (mqtt->certFile.isEmpty() != mqtt->keyFile.isEmpty())
        input->error(input->place(table), QStringLiteral("[mqtt.tls]: cert-file and key-file come together, or neither"));
    input->boolean(table, QStringLiteral("insecure"), &mqtt->tlsInsecure);
}

} // namespace

// Tries the rules in turn and puts the first one broken in *why, which must not be null; on
// success *why is left alone. "plant/line1" passes, while "/plant", "plant/" and "plant//line1"
// each split into a list with an empty level and fail.
bool isTopicPrefix(const QString &prefix, QString *why)
{
    if (prefix.isEmpty() || prefix.size() > 256)
        *why = QStringLiteral("1..256 characters");
    else if (prefix.startsWith(QLatin1Char('$')))
        *why = QStringLiteral("no '$' first: brokers keep such topics for themselves");
    else if (prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#')))
        *why = QStringLiteral("no wildcard '+' or '#'");
    else if (prefix.contains(QChar(0)))
        *why = QStringLiteral("no NUL character");
    else if (prefix.split(QLatin1Char('/')).contains(QString()))
        *why = QStringLiteral("levels between '/' are not empty, and none stands first or last");
    else
        return true;
    return false;
}

void readMqttSection(TomlInput *input, const TomlTable &table, MqttConfig *mqtt)
{
    mqtt->present = true;
    input->checkKeys(table, mqttKeys, QStringLiteral("[mqtt]"));
    input->string(table, QStringLiteral("host"), &mqtt->host);
    if (mqtt->host.isEmpty())
        input->error(input->placeOf(table, QStringLiteral("host")), QStringLiteral("host: the broker's name or address"));
    // Read into an int because the field is a quint16. The range 1..65535 makes the cast lossless,
    // and 0 stays reserved for "not given", from which brokerPort() picks the port.
    int port = 0;
    if (input->integer(table, QStringLiteral("port"), 1, 65535, &port))
        mqtt->port = quint16(port);
    if (input->string(table, QStringLiteral("client-id"), &mqtt->clientId) && !isPlainClientId(mqtt->clientId))
        input->error(input->placeOf(table, QStringLiteral("client-id")),
                     QStringLiteral("client-id '%1': allowed are 1..64 letters, digits, '_' and '-' (%2 or fewer for every broker)")
                         .arg(mqtt->clientId).arg(maxClientId));
    input->integer(table, QStringLiteral("keepalive-s"), 5, 3600, &mqtt->keepaliveS);
    input->string(table, QStringLiteral("username"), &mqtt->username);
    // Both keys are read before the test, so that giving both is noticed; neither is preferred.
    const bool file = input->string(table, QStringLiteral("password-file"), &mqtt->passwordFile);
    const bool env = input->string(table, QStringLiteral("password-env"), &mqtt->passwordEnv);
    if (file && env)
        input->error(input->placeOf(table, QStringLiteral("password-env")),
                     QStringLiteral("password-file or password-env, not both"));
    // MQTT 3.1.1 does not allow a password without a user name in the connect packet.
    if ((file || env) && mqtt->username.isEmpty())
        input->error(input->place(table), QStringLiteral("a password needs a username"));
    QString why;
    // Only a prefix from the file is checked; the default "snpx" meets the rules anyway.
    if (input->string(table, QStringLiteral("prefix"), &mqtt->prefix) && !isTopicPrefix(mqtt->prefix, &why))
        input->error(input->placeOf(table, QStringLiteral("prefix")), QStringLiteral("prefix '%1': %2").arg(mqtt->prefix, why));
    // Here 0 is allowed and means publishing on change only, whereas the status interval has no
    // such meaning for 0 and starts at 100 ms.
    input->integer(table, QStringLiteral("publish-interval-ms"), 0, hourMs, &mqtt->publishIntervalMs);
    input->integer(table, QStringLiteral("status-interval-ms"), 100, hourMs, &mqtt->statusIntervalMs);
    input->integer(table, QStringLiteral("queue-limit"), 10, 10000000, &mqtt->queueLimit);
    input->table(table, QStringLiteral("tls"), QStringLiteral("[mqtt.tls]"),
                 [&](const TomlTable &tls) { readTls(input, tls, mqtt); });
}

void readMetricsSection(TomlInput *input, const TomlTable &table, MetricsConfig *metrics)
{
    input->checkKeys(table, metricsKeys, QStringLiteral("[metrics]"));
    // A [metrics] table without its address is an error, not a way to switch metrics off; for that
    // the whole table is left out.
    if (!input->string(table, QStringLiteral("listen"), &metrics->listen)) {
        input->error(input->place(table), QStringLiteral("[metrics] needs listen, e.g. \"127.0.0.1:9464\""));
        return;
    }
    HostPort where;
    QString why;
    // The parsed host and port serve only as a check; the config keeps the text. enabled is set
    // last, so it never goes with an address that failed to parse.
    if (!parseHostPort(metrics->listen, false, false, &where, &why))
        input->error(input->placeOf(table, QStringLiteral("listen")), QStringLiteral("listen: %1").arg(why));
    else
        metrics->enabled = true;
}
