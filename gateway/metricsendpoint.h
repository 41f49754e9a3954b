// The gateway's Prometheus text endpoint: /metrics on the [metrics] address,
// served by prometheus-cpp on its own threads from the last snapshot that
// the gateway's thread handed over.
#ifndef SNPXGATEWAY_METRICSENDPOINT_H
#define SNPXGATEWAY_METRICSENDPOINT_H

#include <prometheus/metric_family.h>

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace prometheus {
class Exposer;
}

class MetricsEndpoint {
public:
    MetricsEndpoint();
    ~MetricsEndpoint();

    // Listens on "HOST:PORT"; false with *error when it cannot.
    bool start(const QString &listen, QString *error);
    void stop();
    bool isListening() const { return exposer != nullptr; }
    // What the next scrape returns. Any thread.
    void update(std::vector<prometheus::MetricFamily> families);

private:
    class Snapshot;
    std::shared_ptr<Snapshot> snapshot;
    std::unique_ptr<prometheus::Exposer> exposer;
};

#endif
