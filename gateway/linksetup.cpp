/*
 * Translates a link's config into the calls and types of snpx::Link. setUpLink() applies the
 * settings and hands over the ranges that variableRange() builds.
 */
#include "linksetup.h"

snpx::LineConfig linkLineConfig(const LineOptions &line)
{
    snpx::LineConfig out;
    // A kind that is neither of the two TCP ones becomes a serial port.
    out.kind = line.kind == LineOptions::Kind::RawTcp    ? snpx::LineConfig::Kind::RawTcp
             : line.kind == LineOptions::Kind::Rfc2217 ? snpx::LineConfig::Kind::Rfc2217
                                                       : snpx::LineConfig::Kind::SerialPort;
    out.device = line.device;
    out.host = line.host;
    out.port = line.port;
    out.baud = line.settings.baud;
    out.parity = line.settings.parity;
    out.dataBits = line.settings.dataBits;
    out.stopBits = line.settings.stopBits;
    return out;
}

snpx::Range variableRange(const VariableConfig &v)
{
    // GatewayLink finds a variable's values by comparing this range with the one the link reports,
    // so both sides must build it here.
    return snpx::Range{static_cast<snpx::Area>(v.memType), v.address, v.elements()};
}

void setUpLink(snpx::Link *link, const LinkConfig &config, const QString &driverPath)
{
    if (!driverPath.isEmpty())
        link->setDriverPath(driverPath);
    link->setLine(linkLineConfig(config.line));
    link->setStation(config.station);
    link->setFraming(config.sumFraming ? snpx::Framing::ByteSum : snpx::Framing::Standard);
    link->setBlockSize(config.blockSize);
    link->setReplyTimeout(config.replyTimeoutMs);
    link->setRetryLimit(config.retries);
    link->setInterval(config.intervalMs);
    // One range for each variable, in config order; equal ranges are not merged here.
    QVector<snpx::Range> ranges;
    for (const VariableConfig &v : config.variables)
        ranges.append(variableRange(v));
    link->setVariables(ranges);
}
