// A snpx::Link set up as a plant's config describes one link, and the range
// that one named variable polls. Shared by the tool's poll and the gateway.
#ifndef SNPXGATEWAY_LINKSETUP_H
#define SNPXGATEWAY_LINKSETUP_H

#include "plantconfig.h"

#include "snpx/link.h"

snpx::LineConfig linkLineConfig(const LineOptions &line);
snpx::Range variableRange(const VariableConfig &variable);
// Line, station, framing, block size, timeouts, interval and the variables' ranges.
void setUpLink(snpx::Link *link, const LinkConfig &config, const QString &driverPath);

#endif
