// The gateway's figures as Prometheus metric families: per link (labelled
// link="NAME") and the broker's. Pure: the endpoint serves what it returns.
#ifndef SNPXGATEWAY_METRICFAMILIES_H
#define SNPXGATEWAY_METRICFAMILIES_H

#include "gatewayfigures.h"

#include <prometheus/metric_family.h>

#include <QtCore/QVector>

#include <vector>

std::vector<prometheus::MetricFamily> gatewayMetricFamilies(const BrokerFigures &broker,
                                                            const QVector<LinkFigures> &links);

#endif
