// The gateway's metrics endpoint over real HTTP on loopback: the links' and
// the broker's figures as a monitoring system scrapes them; an address that
// is taken stops the start with the reason. Built without the endpoint, a
// gateway asked for metrics does not start, and says why.
#include "gatewaybench.h"

#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

namespace {

QString metricsSection(quint16 port) { return QStringLiteral("\n[metrics]\nlisten = \"127.0.0.1:%1\"\n").arg(port); }

#ifdef SNPX_GATEWAY_METRICS

// The body of GET /metrics, or empty when nothing answers.
QByteArray scrape(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return QByteArray();
    socket.write("GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    reply += socket.readAll();
    const int body = reply.indexOf("\r\n\r\n");
    return body < 0 ? QByteArray() : reply.mid(body + 4);
}

// The value of the sample whose line starts with `series`, or -1.
double sampleValue(const QByteArray &text, const QByteArray &series)
{
    for (const QByteArray &line : text.split('\n'))
        if (line.startsWith(series + ' '))
            return line.mid(series.size() + 1).toDouble();
    return -1;
}

TEST(GatewayMetrics, ALinksAndTheBrokersFiguresAreScraped)
{
    GatewayBench bench;
    QString error;
    ASSERT_TRUE(bench.startAround(&error)) << error.toStdString();
    const quint16 port = freeLoopbackPort();
    ASSERT_TRUE(bench.startGateway(parsedConfig(pressConfig(bench.plc.pty, bench.broker.port(), metricsSection(port))), &error))
        << error.toStdString();
    ASSERT_TRUE(bench.waitOnline());
    TestClient writer(QStringLiteral("writer"));
    ASSERT_TRUE(writer.connectTo(bench.broker.port()));
    ASSERT_TRUE(writer.publish(QStringLiteral("plant/press/speed/set"), "5"));   // delivered
    ASSERT_TRUE(writer.publish(QStringLiteral("plant/press/limit/set"), "5"));   // not writable: refused

    QByteArray text;
    ASSERT_TRUE(waitUntil([&] {
        text = scrape(port);
        return sampleValue(text, "snpx_link_writes_delivered_total{link=\"press\"}") == 1
            && sampleValue(text, "snpx_link_writes_refused_total{link=\"press\"}") == 1;
    }, gatewayWaitMs)) << text.toStdString() << bench.logLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sampleValue(text, "snpx_link_writes_lost_total{link=\"press\"}"), 0);
    EXPECT_GT(sampleValue(text, "snpx_link_exchanges_total{link=\"press\"}"), 0);
    EXPECT_GT(sampleValue(text, "snpx_link_good_replies_total{link=\"press\"}"), 0);
    EXPECT_GE(sampleValue(text, "snpx_link_attaches_total{link=\"press\"}"), 1);
    EXPECT_GT(sampleValue(text, "snpx_link_cycle_seconds{link=\"press\"}"), 0);
    EXPECT_EQ(sampleValue(text, "snpx_link_online{link=\"press\"}"), 1);
    EXPECT_EQ(sampleValue(text, "snpx_broker_connected"), 1);
    EXPECT_GT(sampleValue(text, "snpx_broker_publishes_total"), 0);
    EXPECT_EQ(sampleValue(text, "snpx_broker_reconnects_total"), 0);
    EXPECT_TRUE(text.contains("# TYPE snpx_link_retries_total counter")) << text.toStdString();

    // A second gateway on the same address does not start, and says why.
    Gateway second(parsedConfig(pressConfig(bench.plc.pty, bench.broker.port(), metricsSection(port))), GatewayOptions(), {});
    EXPECT_FALSE(second.start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << error.toStdString();

    bench.gateway->stop();
    EXPECT_TRUE(scrape(port).isEmpty());   // the port is closed with the gateway
}

#else

TEST(GatewayMetrics, WithoutTheEndpointAskingForMetricsStopsTheStart)
{
    GatewayBench bench;
    QString error;
    ASSERT_TRUE(bench.startAround(&error)) << error.toStdString();
    EXPECT_FALSE(bench.startGateway(parsedConfig(pressConfig(bench.plc.pty, bench.broker.port(), metricsSection(9464))), &error));
    EXPECT_TRUE(error.contains(QLatin1String("built without the metrics endpoint"))) << error.toStdString();
}

#endif

} // namespace
