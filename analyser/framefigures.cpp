/*
 * Gathers counts, byte totals and turnarounds frame by frame, and works out percentiles and line
 * use only when asked. add() keeps running sums plus the earliest start and latest end. lines()
 * and json() draw on the same calculations, so both outputs agree apart from rounding.
 */
#include "framefigures.h"

#include <algorithm>
#include <cmath>

using FrameDecode::Problem;

void FrameFigures::add(const WatchedFrame &watched)
{
    // A missing reply is a notice and no frame: it adds to no kind or byte count and does not
    // stretch the time span.
    if (watched.noReply) {
        ++noReplyCount;
        return;
    }
    const FrameDecode::DecodedFrame &f = watched.frame;
    ++frameCount;
    ++byKind[FrameDecode::kindName(f.kind)];
    // One rule with the driver (whose result 11 is either) and the dissector: a frame whose
    // start byte or check is wrong.
    if (f.has(FrameDecode::BadCheck) || f.has(FrameDecode::BadStart))
        ++badCheckCount;
    if (f.has(FrameDecode::WrongLength))
        ++wrongLengthCount;
    // A negative turnaround means none is known and is left out, while 0 is a real measurement and
    // counts.
    if (watched.turnaroundUs >= 0)
        turnarounds.append(watched.turnaroundUs);
    (watched.sender == Sender::Panel ? panelBytes : plcBytes) += f.bytes.size();
    // The first frame sets both ends. Starting from the default 0 instead would stretch the span
    // of a watch whose first frame comes late.
    if (!any) {
        firstUs = watched.startUs;
        lastUs = watched.endUs;
        any = true;
    }
    firstUs = std::min(firstUs, watched.startUs);
    lastUs = std::max(lastUs, watched.endUs);
}

// Sorts a copy, so the stored order is kept. With five values the median has rank ceil(2.5) = 3,
// index 2, and the 99th percentile has rank ceil(4.95) = 5, index 4. With four values the median
// is the lower middle one, not an average. The clamp keeps a percent of 0 or above 100 inside the
// list.
qint64 FrameFigures::turnaroundPercentileUs(int percent) const
{
    if (turnarounds.isEmpty())
        return -1;
    QVector<qint64> sorted = turnarounds;
    std::sort(sorted.begin(), sorted.end());
    const int rank = static_cast<int>(std::ceil(percent / 100.0 * sorted.size()));
    return sorted.at(std::clamp(rank - 1, 0, sorted.size() - 1));
}

// Each share is bytes times character time over the span. With 9000 us between first and last, a
// character time of 1000 and 4 panel bytes, that is 4000 / 10000 = 0.4. Shares are capped at 1 one
// by one, so the total can be less than panel plus plc.
FrameFigures::Utilisation FrameFigures::utilisation(double charUs) const
{
    Utilisation u;
    // The last frame's bytes take their own time after its last arrival.
    const double spanUs = any ? double(lastUs - firstUs) + charUs : 0;
    // Also guards the division: an empty watch has span 0, and callers pass a character time of 0
    // when the input has no times.
    if (spanUs <= 0 || charUs <= 0)
        return u;
    u.known = true;
    u.panel = std::min(1.0, panelBytes * charUs / spanUs);
    u.plc = std::min(1.0, plcBytes * charUs / spanUs);
    u.total = std::min(1.0, (panelBytes + plcBytes) * charUs / spanUs);
    return u;
}

namespace {

QString msText(qint64 us)
{
    return us < 0 ? QStringLiteral("-") : QStringLiteral("%1 ms").arg(us / 1000.0, 0, 'f', 2);
}

QString percentText(double share)
{
    return QStringLiteral("%1%").arg(share * 100.0, 0, 'f', 1);
}

} // namespace

QStringList FrameFigures::lines(double charUs) const
{
    QStringList kinds;
    // QMap iterates in key order, so the kinds are listed by name and not by first appearance.
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        kinds << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    const Utilisation u = utilisation(charUs);
    return {
        QStringLiteral("frames           %1%2").arg(frameCount).arg(kinds.isEmpty() ? QString() : QStringLiteral(" (") + kinds.join(QStringLiteral(", ")) + QLatin1Char(')')),
        QStringLiteral("bad checks       %1").arg(badCheckCount),
        QStringLiteral("wrong lengths    %1").arg(wrongLengthCount),
        QStringLiteral("no reply         %1").arg(noReplyCount),
        QStringLiteral("turnaround       median %1, 99th percentile %2 (%3 replies)")
            .arg(msText(turnaroundPercentileUs(50)), msText(turnaroundPercentileUs(99))).arg(turnarounds.size()),
        u.known ? QStringLiteral("line utilisation %1 (panel %2, plc %3)").arg(percentText(u.total), percentText(u.panel), percentText(u.plc))
                : QStringLiteral("line utilisation -"),
    };
}

// Unlike lines(), this gives the shares as fractions from 0 to 1. A value that is not known is
// written as null, so the set of keys stays the same for every watch.
QJsonObject FrameFigures::json(double charUs) const
{
    QJsonObject kinds;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        kinds.insert(it.key(), it.value());
    const Utilisation u = utilisation(charUs);
    const auto ms = [](qint64 us) { return us < 0 ? QJsonValue() : QJsonValue(us / 1000.0); };
    return QJsonObject{
        {QStringLiteral("frames"), frameCount},
        {QStringLiteral("kinds"), kinds},
        {QStringLiteral("badChecks"), badCheckCount},
        {QStringLiteral("wrongLengths"), wrongLengthCount},
        {QStringLiteral("noReply"), noReplyCount},
        {QStringLiteral("replies"), turnarounds.size()},
        {QStringLiteral("turnaroundMedianMs"), ms(turnaroundPercentileUs(50))},
        {QStringLiteral("turnaroundP99Ms"), ms(turnaroundPercentileUs(99))},
        {QStringLiteral("utilisation"), u.known ? QJsonValue(u.total) : QJsonValue()},
        {QStringLiteral("utilisationPanel"), u.known ? QJsonValue(u.panel) : QJsonValue()},
        {QStringLiteral("utilisationPlc"), u.known ? QJsonValue(u.plc) : QJsonValue()},
    };
}
