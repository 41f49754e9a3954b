// The gateway's Prometheus text endpoint: /metrics on the [metrics] address,
// served by prometheus-cpp on its own threads from the last snapshot of the
// figures that the gateway's thread handed over. In a build without
// prometheus-cpp it cannot start, and says so.
#ifndef SNPXGATEWAY_METRICSENDPOINT_H
#define SNPXGATEWAY_METRICSENDPOINT_H

#include "gatewayfigures.h"

#include <QtCore/QString>
#include <QtCore/QVector>

#include <memory>

class MetricsEndpoint {
public:
    MetricsEndpoint();
    ~MetricsEndpoint();

    // Listens on "HOST:PORT"; false with *error when it cannot.
    bool start(const QString &listen, QString *error);
    void stop();
    bool isListening() const;
    // What the next scrape returns. Any thread.
    void update(const BrokerFigures &broker, const QVector<LinkFigures> &links);

private:
    struct Served;
    std::unique_ptr<Served> served;
};

#endif
