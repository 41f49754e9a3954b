#include "linkconvert.h"

AreaRange areaRangeOf(const snpx::Range &range)
{
    AreaRange out;
    out.memType = static_cast<int>(range.area);
    out.address = range.start;
    out.count = range.count;
    return out;
}

snpx::Range rangeOf(const AreaRange &range)
{
    snpx::Range out;
    out.area = static_cast<snpx::Area>(range.memType);
    out.start = range.address;
    out.count = range.count;
    return out;
}

QString rangeProblem(const snpx::Range &range)
{
    const int memType = static_cast<int>(range.area);
    if (areaName(memType).isEmpty())
        return QStringLiteral("unknown area %1").arg(memType);
    const int capacity = areaCapacity(memType);
    const QString name = areaName(memType);
    if (range.count < 1)
        return QStringLiteral("no elements to read or write in %1").arg(name);
    if (range.start < 1 || range.start > capacity || range.count > capacity - range.start + 1)
        return QStringLiteral("%1%2 and the %3 elements from it lie outside %1 (1..%4)")
            .arg(name).arg(range.start).arg(range.count).arg(capacity);
    return QString();
}

LineOptions lineOptionsOf(const snpx::LineConfig &line)
{
    LineOptions out;
    switch (line.kind) {
    case snpx::LineConfig::Kind::SerialPort: out.kind = LineOptions::Kind::SerialPort; break;
    case snpx::LineConfig::Kind::RawTcp: out.kind = LineOptions::Kind::RawTcp; break;
    case snpx::LineConfig::Kind::Rfc2217: out.kind = LineOptions::Kind::Rfc2217; break;
    }
    out.device = line.device;
    out.host = line.host;
    out.port = line.port;
    out.settings.baud = line.baud;
    out.settings.parity = line.parity;
    out.settings.dataBits = line.dataBits;
    out.settings.stopBits = line.stopBits;
    out.unpaced = line.unpaced;
    return out;
}

snpx::Link::State linkStateOf(SessionState state)
{
    using State = snpx::Link::State;
    switch (state) {
    case SessionState::Opening: return State::Opening;
    case SessionState::Attaching: return State::Attaching;
    case SessionState::Polling: return State::Polling;
    case SessionState::Reconnecting: return State::Reconnecting;
    case SessionState::Stopping: return State::Closing;
    case SessionState::Failed: return State::Failed;
    case SessionState::Idle:
    case SessionState::Stopped: break;
    }
    return State::Closed;
}

snpx::Figures figuresOf(const SessionStats &stats, const LineSettings &line, const QString &lastError)
{
    snpx::Figures out;
    out.readCycles = stats.readCycles;
    out.exchanges = stats.exchanges;
    out.goodReplies = stats.goodReplies;
    out.retries = stats.retries;
    out.giveUps = stats.giveUps();
    out.bytesSent = stats.bytesSent;
    out.bytesReceived = stats.bytesReceived;
    out.lastCycleMs = stats.lastCycleMs;
    out.averageCycleMs = stats.readCycles > 0 ? stats.cycleMsTotal / static_cast<double>(stats.readCycles) : 0;
    out.elapsedMs = stats.elapsedMs;
    if (stats.elapsedMs > 0)
        out.lineUse = std::min(1.0, line.transferMs(stats.bytesSent + stats.bytesReceived) / stats.elapsedMs);
    out.lastError = lastError;
    return out;
}

snpx::WriteResult writeResultOf(int id, const WriteEntry &entry)
{
    snpx::WriteResult out;
    out.id = id;
    switch (entry.end) {
    case WriteEnd::Delivered: out.end = snpx::WriteResult::End::Delivered; break;
    case WriteEnd::GivenUp:
        out.end = snpx::WriteResult::End::GivenUp;
        out.code = entry.result;
        break;
    case WriteEnd::Purged: out.end = snpx::WriteResult::End::Purged; break;
    case WriteEnd::Pending:
    case WriteEnd::NotSent: out.end = snpx::WriteResult::End::NotSent; break;
    }
    out.reason = writeEndText(entry);
    return out;
}

QVector<snpx::RangeValues> changedValues(const QVector<snpx::RangeValues> &before,
                                         const QVector<snpx::RangeValues> &now)
{
    QVector<snpx::RangeValues> out;
    for (int i = 0; i < now.size(); ++i) {
        const bool same = i < before.size() && before.at(i).range == now.at(i).range
            && before.at(i).values == now.at(i).values;
        if (!same)
            out.append(now.at(i));
    }
    return out;
}
