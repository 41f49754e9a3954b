// Reads the [mqtt] and [metrics] sections of a plant's config file, with
// every error recorded in the reader as the rest of the file's.
#ifndef SNPXCONFIG_GATEWAYSECTION_H
#define SNPXCONFIG_GATEWAYSECTION_H

#include "gatewayconfig.h"
#include "tomlinput.h"

void readMqttSection(TomlInput *input, const TomlTable &table, MqttConfig *mqtt);
void readMetricsSection(TomlInput *input, const TomlTable &table, MetricsConfig *metrics);

#endif
