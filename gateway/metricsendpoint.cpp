/*
 * Serves the metrics over HTTP from a snapshot: update() builds new families and swaps them in
 * under a mutex, and a scrape copies them out under the same one. The server exists from a
 * successful start() until stop(). Without SNPX_GATEWAY_METRICS, start() fails with a message and
 * update() does nothing.
 */
#include "metricsendpoint.h"

#ifdef SNPX_GATEWAY_METRICS

#include "metricfamilies.h"

#include <prometheus/collectable.h>
#include <prometheus/exposer.h>

#include <exception>
#include <mutex>

namespace {

class Snapshot : public prometheus::Collectable {
public:
    std::vector<prometheus::MetricFamily> Collect() const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Copied while the lock is held, so a scrape works on its own families while set()
        // replaces these.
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

} // namespace

struct MetricsEndpoint::Served {
    // Owned here because the exposer keeps just a weak reference. Declared before the exposer, so
    // it is destroyed after it.
    std::shared_ptr<Snapshot> snapshot = std::make_shared<Snapshot>();
    std::unique_ptr<prometheus::Exposer> exposer;
};

bool MetricsEndpoint::start(const QString &listen, QString *error)
{
    // Frees the old listener first, so the same address can be bound again.
    stop();
    // Built aside: if listening fails, `served` stays null and isListening() is false.
    auto next = std::make_unique<Served>();
    try {
        // Two threads: a scrape never waits for another.
        next->exposer = std::make_unique<prometheus::Exposer>(listen.toStdString(), 2);
        next->exposer->RegisterCollectable(next->snapshot);
    } catch (const std::exception &e) {
        *error = QStringLiteral("metrics: cannot listen on %1: %2").arg(listen, QString::fromLocal8Bit(e.what()));
        return false;
    }
    served = std::move(next);
    return true;
}

void MetricsEndpoint::update(const BrokerFigures &broker, const QVector<LinkFigures> &links)
{
    if (served)
        served->snapshot->set(gatewayMetricFamilies(broker, links));
}

#else

// Empty but complete, as unique_ptr needs to delete it.
struct MetricsEndpoint::Served {};

bool MetricsEndpoint::start(const QString &listen, QString *error)
{
    *error = QStringLiteral("metrics: cannot listen on %1: this snpx is built without the metrics endpoint "
                            "(prometheus-cpp)").arg(listen);
    return false;
}

void MetricsEndpoint::update(const BrokerFigures &, const QVector<LinkFigures> &) {}

#endif

MetricsEndpoint::MetricsEndpoint() = default;

MetricsEndpoint::~MetricsEndpoint() { stop(); }

void MetricsEndpoint::stop() { served.reset(); }

bool MetricsEndpoint::isListening() const { return served != nullptr; }
