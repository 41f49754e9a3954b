// The broker fails, the lines do not notice: a broker stopped and started
// again gets the gateway back with everything republished, while every link
// polls on at its rate; TLS with a CA and client certificates made here.
#include "gatewaybench.h"

#include "snpxdriver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString speedTopic = QStringLiteral("plant/press/speed");

// Read cycles the link completes per second over `ms`, the event loop turning.
double cycleRate(Gateway &gateway, int ms)
{
    // value(0) is the press link, the only one configured; if the list is empty it gives default
    // figures instead of failing.
    const quint64 before = gateway.linkFigures().value(0).figures.readCycles;
    QElapsedTimer clock;
    clock.start();
    // The wait ends when the clock reaches `ms`, and the extra second is only a ceiling. waitUntil
    // is used rather than a plain sleep because the gateway lives in this process and polls from
    // the same event loop.
    waitUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
    // Divided by the time that really passed, not by `ms`, so a late wake-up does not raise the
    // rate: 30 cycles in 612 ms are 49 per second, not 50.
    return double(gateway.linkFigures().value(0).figures.readCycles - before) * 1000.0 / double(clock.elapsed());
}

// Measures the cycle rate with the broker up, takes the broker away, changes a register five
// times, measures again, then checks through a new client what the gateway sends after the
// restart.
TEST(BrokerFaults, ABrokerStoppedAndStartedGetsEverythingAgainWhileTheLineKeepsItsRate)
{
    GatewayBench bench;
    QString error;
    ASSERT_TRUE(bench.startAround(&error)) << error.toStdString();
    bench.plc.plc.memory().setWord(MemR, 0, 10);
    ASSERT_TRUE(bench.startGateway(parsedConfig(pressConfig(bench.plc.pty, bench.broker.port())), &error));
    ASSERT_TRUE(bench.waitOnline());
    Gateway &gateway = *bench.gateway;
    const double rateUp = cycleRate(gateway, 600);

    // The subscriber's session would die with the broker, so it goes first. From here on
    // bench.waitOnline() must not be called, since it reads through this pointer.
    bench.subscriber.reset();
    bench.broker.stop();
    ASSERT_TRUE(waitUntil([&] { return !gateway.brokerFigures().connected; }, gatewayWaitMs));
    // Values change while no broker is there: the newest of each topic waits, the older are counted.
    for (int i = 0; i < 5; ++i) {
        // The raw words run from 20 to 24, which the scale of 0.5 turns into speeds of 10 to 12.
        // Each differs from the one before, so each is a change to publish.
        bench.plc.plc.memory().setWord(MemR, 0, quint16(20 + i));
        const quint64 cycles = gateway.linkFigures().value(0).figures.readCycles;
        // Waits for two more completed cycles, not one: the cycle already under way may have read
        // the register before it was set, but the next one begins after that. Without this a value
        // could be overwritten unseen and `replaced` would fall short.
        ASSERT_TRUE(waitUntil([&] { return gateway.linkFigures().value(0).figures.readCycles > cycles + 1; }, gatewayWaitMs));
    }
    const double rateDown = cycleRate(gateway, 600);
    // Half the earlier rate is the floor, which leaves room for a noisy machine yet still catches
    // a poll loop that waits on the broker.
    EXPECT_GT(rateDown, rateUp * 0.5) << "up " << rateUp << "/s, broker down " << rateDown << "/s";
    // The first of the five speeds waits in the queue and the other four each replace the one
    // before, hence at least 4. Status messages may add to the count, so it is no exact match.
    EXPECT_GE(gateway.brokerFigures().replaced, 4u);
    EXPECT_LE(gateway.brokerFigures().waiting, 16);   // one per topic, not one per change

    // The broker comes back empty (it keeps nothing): what a subscriber finds, the gateway republished.
    ASSERT_TRUE(bench.broker.start(&error)) << error.toStdString();
    // A client under a new name, with no session from before the stop. The gateway still has the
    // port from its first config, so it can only return if the restarted broker listens on that
    // same port.
    TestClient again(QStringLiteral("again"));
    ASSERT_TRUE(again.connectTo(bench.broker.port(), QStringLiteral("plant/#")));
    ASSERT_TRUE(again.waitFor(QStringLiteral("plant/press/$status"), [](const Received &r) {
        return r.json().value(QStringLiteral("status")) == QLatin1String("online");
    }, gatewayWaitMs)) << bench.logLines.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(again.waitFor(speedTopic, [](const Received &r) {
        return r.json().value(QStringLiteral("value")).toDouble() == 12;   // the last one written, 24 * 0.5
    }, gatewayWaitMs));
    EXPECT_TRUE(again.waitFor(QStringLiteral("plant/$status"), [](const Received &r) {
        return r.json().value(QStringLiteral("status")) == QLatin1String("online");
    }, gatewayWaitMs));
    // One session before the stop and one after it; a higher count would mean the gateway had lost
    // a session in between.
    EXPECT_EQ(gateway.brokerFigures().connects, 2u);
    EXPECT_TRUE(bench.logLines.join(QLatin1Char('\n')).contains(QLatin1String("reconnecting")));
}

// openssl in a folder: a CA, the broker's certificate for 127.0.0.1 and a client's.
bool makeCertificates(const QString &dir, QString *error)
{
    // The order matters: the CA comes first because both x509 steps sign with ca.pem and ca.key,
    // and each request must exist before the step that signs it. -nodes leaves the keys
    // unencrypted, so no passphrase is asked for when they are loaded.
    const std::vector<std::vector<const char *>> steps = {
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=test CA", "-keyout", "ca.key", "-out", "ca.pem"},
        {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "broker.key", "-out", "broker.csr"},
        {"x509", "-req", "-in", "broker.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
         "-extfile", "san.cnf", "-out", "broker.pem"},
        {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=gateway", "-keyout", "client.key", "-out", "client.csr"},
        {"x509", "-req", "-in", "client.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
         "-out", "client.pem"},
    };
    QFile san(dir + QStringLiteral("/san.cnf"));
    if (!san.open(QIODevice::WriteOnly) || san.write("subjectAltName=IP:127.0.0.1\n") < 0) {
        *error = san.errorString();
        return false;
    }
    // Closing flushes the text to disk before openssl, a separate process, reads it.
    san.close();
    for (const std::vector<const char *> &words : steps) {
        QStringList step;
        for (const char *w : words)
            step << QLatin1String(w);
        QProcess openssl;
        // The steps name their files without a path, so all of them are read and written in `dir`.
        openssl.setWorkingDirectory(dir);
        // openssl explains its failures on stderr; merged, that text is in readAll() for the error
        // message below.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), step);
        // waitForFinished also returns false when openssl could not be started at all, so a
        // machine without it ends here too, and not only a step that fails or takes over 30
        // seconds.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            *error = QStringLiteral("openssl %1: %2").arg(step.join(QLatin1Char(' ')), QString::fromLocal8Bit(openssl.readAll()));
            return false;
        }
    }
    return true;
}

// Three gateways in turn on one broker: one with a client certificate, one without, and one whose
// CA file does not exist.
TEST(BrokerFaults, TlsWithACaAndAClientCertificate)
{
    GatewayBench bench;
    const QString dir = bench.broker.dir();
    QString error;
    ASSERT_TRUE(makeCertificates(dir, &error)) << error.toStdString();
    const BrokerTls tls{dir + QStringLiteral("/ca.pem"), dir + QStringLiteral("/broker.pem"), dir + QStringLiteral("/broker.key"), true};
    // The subscriber that startAround makes uses port(), while the gateways below use tlsPort().
    // What it sees therefore does not depend on the certificates under test.
    ASSERT_TRUE(bench.startAround(&error, &tls)) << error.toStdString();
    bench.plc.plc.memory().setWord(MemR, 0, 14);
    // pressConfig puts this text after the last [mqtt] key. It has to come last, because a new
    // table header ends the table before it.
    const QString section = QStringLiteral("[mqtt.tls]\nca-file = \"%1/ca.pem\"\ncert-file = \"%1/client.pem\"\nkey-file = \"%1/client.key\"\n")
                                .arg(dir);
    QByteArray config = pressConfig(bench.plc.pty, bench.broker.tlsPort(), section);
    ASSERT_TRUE(bench.startGateway(parsedConfig(config), &error)) << error.toStdString();
    ASSERT_TRUE(bench.waitOnline()) << bench.logLines.join(QLatin1Char('\n')).toStdString() << bench.broker.log().toStdString();
    // The register holds 14, and 14 * 0.5 is 7.
    ASSERT_TRUE(bench.subscriber->waitFor(speedTopic, [](const Received &r) {
        return r.json().value(QStringLiteral("value")).toDouble() == 7;
    }, gatewayWaitMs));

    // Without its certificate the broker does not let the gateway in.
    bench.gateway.reset();
    config = pressConfig(bench.plc.pty, bench.broker.tlsPort(), QStringLiteral("[mqtt.tls]\nca-file = \"%1/ca.pem\"\n").arg(dir));
    // A client id of its own, so the broker cannot take this gateway for the one that was let in
    // before.
    config.replace("gateway-under-test", "gateway-without-certificate");
    // start() is expected to succeed even here: a broker that refuses the session shows in the log
    // and the figures, not in the return value.
    ASSERT_TRUE(bench.startGateway(parsedConfig(config), &error)) << error.toStdString();
    // The subscriber still holds the first gateway's "online" messages; only what arrives after
    // this mark is judged.
    const int mark = bench.subscriber->mark();
    // Gives the gateway time to try and fail; the checks that follow decide the result.
    waitUntil([&] { return bench.logLines.join(QLatin1Char('\n')).contains(QLatin1String("cannot connect")); }, gatewayWaitMs);
    EXPECT_FALSE(bench.gateway->brokerFigures().connected);
    EXPECT_EQ(bench.gateway->brokerFigures().connects, 0u);
    const QVector<Received> after = bench.subscriber->received().mid(mark);
    // Messages without a "status" key pass, because an undefined JSON value differs from the
    // string "online".
    for (const Received &r : after)
        EXPECT_NE(r.json().value(QStringLiteral("status")), QJsonValue(QStringLiteral("online"))) << r.topic.toStdString();

    // A CA file that is not there is said at the start.
    bench.gateway.reset();
    // The config still parses, since the parser does not look for the file; it is start() that has
    // to report it.
    config = pressConfig(bench.plc.pty, bench.broker.tlsPort(), QStringLiteral("[mqtt.tls]\nca-file = \"%1/none.pem\"\n").arg(dir));
    GatewayOptions options;
    // Built directly with no log callback, because the message is expected in `error` and not in
    // the log.
    Gateway gateway(parsedConfig(config), options, nullptr);
    EXPECT_FALSE(gateway.start(&error));
    EXPECT_TRUE(error.contains(QLatin1String("none.pem"))) << error.toStdString();
}

} // namespace
