// The gateway's sections of a plant's file: [mqtt] with its TLS table and
// [metrics] read as written, and their mistakes reported where they are.
#include "configparser.h"

#include <gtest/gtest.h>

namespace {

const char plant[] = "[[link]]\nname = \"a\"\nline.port = \"/dev/x\"\n"
                     "[[link.variable]]\nname = \"v\"\naddress = \"%R1\"\nwritable = true\n";

TEST(GatewaySections, AreReadAsWritten)
{
    const QByteArray text = QByteArray(plant) + R"(
[mqtt]
host = "broker.local"
port = 8884
client-id = "gw-1"
keepalive-s = 10
username = "panel"
password-env = "PANEL_PASSWORD"
prefix = "site/hall-2"
publish-interval-ms = 1000
status-interval-ms = 2000
queue-limit = 500
[mqtt.tls]
ca-file = "/etc/ca.pem"
cert-file = "/etc/gw.pem"
key-file = "/etc/gw.key"
[metrics]
listen = "127.0.0.1:9464"
)";
    PlantConfig config;
    QVector<ConfigError> errors;
    ASSERT_TRUE(parsePlantConfig(text, &config, &errors)) << formatConfigErrors(QStringLiteral("f"), errors).join(QLatin1Char('\n')).toStdString();
    const MqttConfig &m = config.mqtt;
    EXPECT_TRUE(m.present);
    EXPECT_EQ(m.host, QStringLiteral("broker.local"));
    EXPECT_EQ(m.brokerPort(), 8884);
    EXPECT_EQ(m.clientId, QStringLiteral("gw-1"));
    EXPECT_EQ(m.keepaliveS, 10);
    EXPECT_EQ(m.username, QStringLiteral("panel"));
    EXPECT_EQ(m.passwordEnv, QStringLiteral("PANEL_PASSWORD"));
    EXPECT_EQ(m.prefix, QStringLiteral("site/hall-2"));
    EXPECT_EQ(m.publishIntervalMs, 1000);
    EXPECT_EQ(m.statusIntervalMs, 2000);
    EXPECT_EQ(m.queueLimit, 500);
    EXPECT_TRUE(m.tls);
    EXPECT_EQ(m.caFile, QStringLiteral("/etc/ca.pem"));
    EXPECT_EQ(m.certFile, QStringLiteral("/etc/gw.pem"));
    EXPECT_EQ(m.keyFile, QStringLiteral("/etc/gw.key"));
    EXPECT_TRUE(config.metrics.enabled);
    EXPECT_EQ(config.metrics.listen, QStringLiteral("127.0.0.1:9464"));
    EXPECT_TRUE(config.links.at(0).variables.at(0).writable);
}

TEST(GatewaySections, WithoutThemNothingIsOnAndNothingWritable)
{
    PlantConfig config;
    QVector<ConfigError> errors;
    // The replace must match the plant's last line exactly; if that line is reworded, nothing is
    // removed and the writable check below fails. What is left has no writable key, so the
    // variable has to default to read-only.
    ASSERT_TRUE(parsePlantConfig(QByteArray(plant).replace("writable = true\n", ""), &config, &errors));
    EXPECT_FALSE(config.mqtt.present);
    EXPECT_FALSE(config.metrics.enabled);
    EXPECT_FALSE(config.links.at(0).variables.at(0).writable);
    // The port is resolved even when no [mqtt] was read: with neither port nor TLS given,
    // brokerPort() falls back to 1883.
    EXPECT_EQ(config.mqtt.brokerPort(), 1883);
}

TEST(GatewaySections, EachMistakeIsReportedWhereItIs)
{
    struct Case {
        const char *section;   // after the plant's 7 lines
        const char *error;
    };
    // A wrong key is reported at the key, a wrong value at the value: in "port = 0" the 0 is the
    // eighth character, hence 9:8. Something that is absent has no place of its own, so it is
    // reported at the section's header, 8:1. Of two keys that exclude each other, the later one is
    // named, password-env at 11:16.
    const Case cases[] = {
        {"[mqtt]\nhots = \"h\"\n", "f:9:1: unknown key 'hots' in [mqtt]; allowed: host, port,"},
        {"[mqtt]\nport = 0\n", "f:9:8: port: an integer 1..65535, not 0"},
        {"[mqtt]\nhost = \"\"\n", "f:9:8: host: the broker's name or address"},
        {"[mqtt]\nclient-id = \"a b\"\n", "f:9:13: client-id 'a b': allowed are 1..64 letters"},
        {"[mqtt]\nprefix = \"a/+/b\"\n", "f:9:10: prefix 'a/+/b': no wildcard '+' or '#'"},
        {"[mqtt]\nprefix = \"a//b\"\n", "f:9:10: prefix 'a//b': levels between '/' are not empty"},
        {"[mqtt]\nprefix = \"$SYS\"\n", "f:9:10: prefix '$SYS': no '$' first"},
        {"[mqtt]\npassword = \"secret\"\n", "f:9:1: unknown key 'password' in [mqtt]"},
        {"[mqtt]\npassword-file = \"/p\"\n", "f:8:1: a password needs a username"},
        {"[mqtt]\nusername = \"u\"\npassword-file = \"/p\"\npassword-env = \"P\"\n",
         "f:11:16: password-file or password-env, not both"},
        {"[mqtt]\nkeepalive-s = 1\n", "f:9:15: keepalive-s: an integer 5..3600, not 1"},
        {"[mqtt.tls]\ncert-file = \"/c\"\nkey-file = \"/k\"\n", "f:8:1: [mqtt.tls] needs ca-file"},
        {"[mqtt.tls]\nca-file = \"/ca\"\ncert-file = \"/c\"\n", "f:8:1: [mqtt.tls]: cert-file and key-file come together"},
        {"[metrics]\nlisten = \"nowhere\"\n", "f:9:10: listen: bad address 'nowhere'"},
        {"[metrics]\n", "f:8:1: [metrics] needs listen"},
    };
    for (const Case &c : cases) {
        const QByteArray text = QByteArray(plant) + c.section;
        PlantConfig config;
        QVector<ConfigError> errors;
        EXPECT_FALSE(parsePlantConfig(text, &config, &errors)) << c.section;
        const QStringList lines = formatConfigErrors(QStringLiteral("f"), errors);
        // Exactly one error is wanted, so a mistake must not bring others with it; most [mqtt]
        // cases have no host, and that must not add a line. The assertion also keeps first() below
        // from running on an empty list.
        ASSERT_EQ(lines.size(), 1) << c.section << lines.join(QLatin1Char('\n')).toStdString();
        // Only the start is compared, so the tail of a message, such as the rest of the allowed
        // keys, can change without touching the table.
        EXPECT_TRUE(lines.first().startsWith(QLatin1String(c.error))) << " got: " << lines.first().toStdString()
                                                                       << "\nwant: " << c.error;
    }
}

} // namespace
