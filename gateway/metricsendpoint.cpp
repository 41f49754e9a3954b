#include "metricsendpoint.h"

#include <prometheus/collectable.h>
#include <prometheus/exposer.h>

#include <exception>
#include <mutex>

class MetricsEndpoint::Snapshot : public prometheus::Collectable {
public:
    std::vector<prometheus::MetricFamily> Collect() const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return families;
    }
    void set(std::vector<prometheus::MetricFamily> next)
    {
        std::lock_guard<std::mutex> lock(mutex);
        families = std::move(next);
    }

private:
    mutable std::mutex mutex;
    std::vector<prometheus::MetricFamily> families;
};

MetricsEndpoint::MetricsEndpoint() : snapshot(std::make_shared<Snapshot>()) {}

MetricsEndpoint::~MetricsEndpoint() { stop(); }

bool MetricsEndpoint::start(const QString &listen, QString *error)
{
    stop();
    try {
        // Two threads: a scrape never waits for another.
        auto next = std::make_unique<prometheus::Exposer>(listen.toStdString(), 2);
        next->RegisterCollectable(snapshot);
        exposer = std::move(next);
    } catch (const std::exception &e) {
        *error = QStringLiteral("metrics: cannot listen on %1: %2").arg(listen, QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

void MetricsEndpoint::stop() { exposer.reset(); }

void MetricsEndpoint::update(std::vector<prometheus::MetricFamily> families) { snapshot->set(std::move(families)); }
