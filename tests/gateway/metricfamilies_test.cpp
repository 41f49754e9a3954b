// The gateway's figures as the metrics text a monitoring system reads.
#include "metricfamilies.h"

#include <prometheus/text_serializer.h>

#include <gtest/gtest.h>

namespace {

std::string metricsText(const BrokerFigures &broker, const QVector<LinkFigures> &links)
{
    // Serialised as a monitoring system would receive it, so the tests cover names, labels, types
    // and escaping together.
    return prometheus::TextSerializer().Serialize(gatewayMetricFamilies(broker, links));
}

LinkFigures link(const char *name, quint64 exchanges, bool online)
{
    // The fixed figures are chosen to show conversion: 250 ms must come out as 0.25 seconds.
    LinkFigures l;
    l.name = QLatin1String(name);
    l.figures.exchanges = exchanges;
    l.figures.lastCycleMs = 250;
    l.figures.lineUse = 0.5;
    l.online = online;
    l.writesLost = 2;
    return l;
}

TEST(MetricFamilies, EachLinkIsLabelledAndTheBrokersReconnectsLeaveTheFirstSessionOut)
{
    BrokerFigures broker;
    // Three sessions are one first connect and two reconnects, so 2 is expected below.
    broker.connects = 3;
    broker.replaced = 7;
    broker.connected = true;
    const std::string text = metricsText(broker, {link("press", 10, true), link("oven \"2\"", 4, false)});
    const char *expected[] = {
        "# TYPE snpx_link_exchanges_total counter",
        "snpx_link_exchanges_total{link=\"press\"} 10",
        "snpx_link_exchanges_total{link=\"oven \\\"2\\\"\"} 4",   // the label's quotes escaped
        "snpx_link_online{link=\"press\"} 1",
        "snpx_link_online{link=\"oven \\\"2\\\"\"} 0",
        "snpx_link_cycle_seconds{link=\"press\"} 0.25",
        "snpx_link_line_use_ratio{link=\"press\"} 0.5",
        "snpx_link_writes_lost_total{link=\"press\"} 2",
        "# TYPE snpx_broker_queue_waiting gauge",
        "snpx_broker_connected 1",
        "snpx_broker_reconnects_total 2",
        "snpx_broker_replaced_values_total 7",
    };
    // The added newline makes the match run to the end of the line; without it an expected "} 1"
    // would also be found in "} 10".
    for (const char *line : expected)
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text;
}

// Reconnects are the sessions less the first, but with no session at all the result must stay 0
// and not go below it.
TEST(MetricFamilies, NoSessionYetIsNoReconnect)
{
    const std::string text = metricsText(BrokerFigures(), {});
    EXPECT_NE(text.find("snpx_broker_reconnects_total 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("snpx_broker_connected 0\n"), std::string::npos) << text;
}

} // namespace
