/*
 * Builds the metric families for one scrape from plain figures. A table pairs each link metric
 * with a function that picks its value from LinkFigures, and a loop makes one family per row with
 * one sample per link. The broker's families follow, each with a single unlabelled sample. Nothing
 * is kept between calls, so counters are as monotonic as the figures passed in.
 */
#include "metricfamilies.h"

#include <functional>

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

MetricFamily family(const char *name, const char *help, MetricType type)
{
    MetricFamily f;
    f.name = name;
    f.help = help;
    f.type = type;
    return f;
}

ClientMetric sample(MetricType type, double value, const QString &link = QString())
{
    ClientMetric m;
    // Null, the default, means no label at all; an empty but non-null name would still give a link
    // label.
    if (!link.isNull())
        m.label.push_back({"link", link.toStdString()});
    // The value must go into the member that matches the family's type, because the text output
    // reads that one.
    if (type == MetricType::Counter)
        m.counter.value = value;
    else
        m.gauge.value = value;
    return m;
}

// One row of the per-link table. The type is used for both the family and its samples, so the two
// cannot disagree.
struct LinkMetric {
    const char *name;
    const char *help;
    MetricType type;
    std::function<double(const LinkFigures &)> value;
};

} // namespace

std::vector<MetricFamily> gatewayMetricFamilies(const BrokerFigures &broker, const QVector<LinkFigures> &links)
{
    const MetricType counter = MetricType::Counter;
    const MetricType gauge = MetricType::Gauge;
    // Rows appear in the output in this order. Values become doubles, so counts are exact up to
    // 2^53; the cycle time is divided by 1000.0 to give seconds, 250 ms becoming 0.25.
    const LinkMetric perLink[] = {
        {"snpx_link_online", "1 while the link polls with good replies", gauge,
         [](const LinkFigures &l) { return l.online ? 1.0 : 0.0; }},
        {"snpx_link_exchanges_total", "Frames handed to the line", counter,
         [](const LinkFigures &l) { return double(l.figures.exchanges); }},
        {"snpx_link_good_replies_total", "Replies that were good", counter,
         [](const LinkFigures &l) { return double(l.figures.goodReplies); }},
        {"snpx_link_retries_total", "Frames sent again after a failed reply", counter,
         [](const LinkFigures &l) { return double(l.figures.retries); }},
        {"snpx_link_give_ups_total", "Requests given up after their retries", counter,
         [](const LinkFigures &l) { return double(l.figures.giveUps); }},
        {"snpx_link_attaches_total", "Times the link attached to its PLC", counter,
         [](const LinkFigures &l) { return double(l.attaches); }},
        {"snpx_link_read_cycles_total", "Read cycles completed", counter,
         [](const LinkFigures &l) { return double(l.figures.readCycles); }},
        {"snpx_link_cycle_seconds", "The last completed read cycle, end to end", gauge,
         [](const LinkFigures &l) { return l.figures.lastCycleMs / 1000.0; }},
        {"snpx_link_line_use_ratio", "Share of the time the line carried bytes", gauge,
         [](const LinkFigures &l) { return l.figures.lineUse; }},
        {"snpx_link_writes_delivered_total", "Writes from the broker that reached the PLC", counter,
         [](const LinkFigures &l) { return double(l.writesDelivered); }},
        {"snpx_link_writes_lost_total", "Writes from the broker refused by the PLC or lost on the way", counter,
         [](const LinkFigures &l) { return double(l.writesLost); }},
        {"snpx_link_writes_refused_total", "Writes from the broker refused before the link: bad, not writable, offline",
         counter, [](const LinkFigures &l) { return double(l.writesRefused); }},
    };
    std::vector<MetricFamily> out;
    // Metrics outside, links inside: the samples of one name must stand together in one family.
    // Two links give twelve families of two samples; with no links the families are there but
    // empty.
    for (const LinkMetric &m : perLink) {
        MetricFamily f = family(m.name, m.help, m.type);
        for (const LinkFigures &l : links)
            f.metric.push_back(sample(m.type, m.value(l), l.name));
        out.push_back(std::move(f));
    }
    // For the broker's figures, which have no link: sample() is called without a name and adds no
    // label.
    const auto add = [&](const char *name, const char *help, MetricType type, double value) {
        MetricFamily f = family(name, help, type);
        f.metric.push_back(sample(type, value));
        out.push_back(std::move(f));
    };
    add("snpx_broker_connected", "1 while the session with the broker is up", gauge, broker.connected ? 1 : 0);
    add("snpx_broker_publishes_total", "Messages handed to the broker", counter, double(broker.published));
    add("snpx_broker_replaced_values_total", "Waiting values replaced by a newer one of the same topic", counter,
        double(broker.replaced));
    add("snpx_broker_dropped_total", "Waiting messages dropped past the queue's limit", counter, double(broker.dropped));
    // The first session is not a reconnect: 0 and 1 connects both give 0, and 3 give 2. The test
    // keeps the unsigned subtraction from wrapping at 0.
    add("snpx_broker_reconnects_total", "Sessions opened after the first", counter,
        double(broker.connects > 0 ? broker.connects - 1 : 0));
    add("snpx_broker_queue_waiting", "Messages waiting for the broker", gauge, double(broker.waiting));
    return out;
}
