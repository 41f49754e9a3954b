/*
 * Compares two link configs field by field, the link's own settings first and then its variables
 * in pairs. A setting that is not compared here would count as unchanged.
 */
#include "linkchange.h"

namespace {

bool sameLine(const LineOptions &a, const LineOptions &b)
{
    // Every field counts whatever the kind, so a new host makes even a serial line differ.
    return a.kind == b.kind && a.device == b.device && a.host == b.host && a.port == b.port
        && a.settings.baud == b.settings.baud && a.settings.parity == b.settings.parity
        && a.settings.dataBits == b.settings.dataBits && a.settings.stopBits == b.settings.stopBits
        && a.exactTimeout == b.exactTimeout;
}

bool sameVariable(const VariableConfig &a, const VariableConfig &b)
{
    return a.name == b.name && a.memType == b.memType && a.address == b.address && a.count == b.count
        && a.type == b.type && a.order == b.order && a.scaled == b.scaled && a.scale == b.scale && a.unit == b.unit
        && a.writable == b.writable;
}

} // namespace

bool sameLink(const LinkConfig &a, const LinkConfig &b)
{
    if (a.name != b.name || !sameLine(a.line, b.line) || a.station != b.station || a.sumFraming != b.sumFraming
        || a.blockSize != b.blockSize || a.retries != b.retries || a.replyTimeoutMs != b.replyTimeoutMs
        || a.intervalMs != b.intervalMs || a.variables.size() != b.variables.size())
        return false;
    // The sizes are equal here, so b.at(i) is in range. Order matters: the same variables swapped
    // make a different link.
    for (int i = 0; i < a.variables.size(); ++i)
        if (!sameVariable(a.variables.at(i), b.variables.at(i)))
            return false;
    return true;
}
