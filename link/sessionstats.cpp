#include "sessionstats.h"

#include "snpxdriver.h"

#include <algorithm>


quint64 SessionStats::giveUps() const
{
    quint64 total = 0;
    for (auto it = failures.cbegin(); it != failures.cend(); ++it)
        total += it.value();
    return total;
}

namespace {

void countStation(SessionStats *s, const ExchangeRecord &record)
{
    const auto it = s->stations.find(record.var.station);
    if (record.attach || it == s->stations.end())
        return;
    StationFigures &f = it.value();
    ++f.exchanges;
    f.busMs += std::max(0.0, record.replyEndMs - record.sendStartMs);
    if (isGoodResult(record.result))
        ++f.goodReplies;
    else if (record.result == ResultRetrying)
        ++f.retries;
    else if (isGiveUpResult(record.result))
        ++f.giveUps;
}

} // namespace

void countExchange(SessionStats *s, const ExchangeRecord &record)
{
    ++s->exchanges;
    s->bytesDiscarded += static_cast<quint64>(record.discarded) + static_cast<quint64>(record.early.size());
    s->lateReplies += (record.discarded > 0 ? 1 : 0) + (record.early.isEmpty() ? 0 : 1);
    s->earlyReplies += record.early.isEmpty() ? 0 : 1;
    s->extraReplies += record.extra > 0 ? 1 : 0;
    if (record.quietWaitMs >= 0) {
        ++s->quietWaits;
        s->quietWaitMs += record.quietWaitMs;
        s->babblingWaits += record.babbling ? 1 : 0;
    }
    const int kind = static_cast<int>(record.outcome);
    ++s->outcomes[kind];
    if (record.attach)
        ++s->attachOutcomes[kind];
    if (record.outcome == ExchangeOutcome::Abandoned) {
        // Never handed to the driver: no result, and its bytes left or not.
        ++s->abandoned;
        s->bytesSent += static_cast<quint64>(record.sent.size());
        s->bytesReceived += static_cast<quint64>(record.received.size());
        return;
    }
    countStation(s, record);
    if (!record.echo.isEmpty() || !record.echoFault.isEmpty()) {
        ++(record.echoFault.isEmpty() ? s->echoes : s->badEchoes);
        s->echoBytes += static_cast<quint64>(record.echo.size());
    }
    if (record.outcome == ExchangeOutcome::NotSent)
        ++s->notSent;
    else
        s->bytesSent += static_cast<quint64>(record.sent.size());
    s->bytesReceived += static_cast<quint64>(record.received.size());
    s->streak = s->streak > 0 && s->lastOutcome == record.outcome && s->lastAttach == record.attach ? s->streak + 1 : 1;
    s->lastOutcome = record.outcome;
    s->lastAttach = record.attach;
    s->roundTrips.add(record);
    if (record.attach) {
        ++s->attachAttempts;
        ++s->attachesWithoutData;
    } else if (isGoodResult(record.result)) {
        s->attachesWithoutData = s->giveUpsWithoutData = 0;
    }
    if (isGiveUpResult(record.result))
        ++s->giveUpsWithoutData;
    if (isGoodResult(record.result)) {
        ++s->goodReplies;
        if (record.attach)
            ++s->attaches;
    } else if (record.result == ResultRetrying) {
        ++s->retries;
    } else if (isGiveUpResult(record.result)) {
        ++s->failures[record.result];
    }
}

QString outcomeCounts(const quint64 (&counts)[exchangeOutcomeCount])
{
    static const ExchangeOutcome order[] = {ExchangeOutcome::BadEcho, ExchangeOutcome::NoReply, ExchangeOutcome::BadReply,
                                            ExchangeOutcome::WrongLength, ExchangeOutcome::AttachRejected,
                                            ExchangeOutcome::NotSent};
    QStringList parts;
    for (ExchangeOutcome o : order) {
        if (counts[static_cast<int>(o)] > 0)
            parts << QStringLiteral("%1 %2").arg(outcomeName(o)).arg(counts[static_cast<int>(o)]);
    }
    return parts.join(QStringLiteral(", "));
}

QString describeResult(int code)
{
    if (code == ResultGood)
        return QStringLiteral("good");
    if (code == ResultRemoteFirstGood)
        return QStringLiteral("good (remote, first exchange)");
    if (code == ResultRetrying)
        return QStringLiteral("retrying");
    if (code == ResultAttachRejected)
        return QStringLiteral("attach rejected");
    // Each range holds base + 1 + k for the k = 0..11 of the request's hostId0.
    constexpr int resultCodesPerRange = 12;
    struct Range { int base; const char *what; const char *where; };
    static const Range ranges[] = {
        {ResultLocalBadReplyBase, "bad reply", "local"},
        {ResultLocalNoReplyBase, "no reply", "local"},
        {ResultLocalBadLengthBase, "wrong length", "local"},
        {ResultRemoteBadReplyBase, "bad reply", "remote"},
        {ResultRemoteNoReplyBase, "no reply", "remote"},
        {ResultRemoteBadLengthBase, "wrong length", "remote"},
    };
    for (const Range &r : ranges) {
        if (code > r.base && code <= r.base + resultCodesPerRange)
            return QStringLiteral("%1 (%2, k=%3)")
                .arg(QLatin1String(r.what), QLatin1String(r.where))
                .arg(code - r.base - 1);
    }
    return QStringLiteral("unknown result");
}

QString outageFigure(const SessionStats &s)
{
    if (s.outages == 0)
        return QString();
    QString text = QStringLiteral("%1, %2 s in all, longest %3 s, %4 reopen attempts")
                       .arg(s.outages)
                       .arg((s.outageMsTotal + (s.lineDown ? s.elapsedMs - s.downSinceMs : 0)) / 1000.0, 0, 'f', 2)
                       .arg(std::max(s.outageMsLongest, s.lineDown ? s.elapsedMs - s.downSinceMs : 0) / 1000.0, 0, 'f', 2)
                       .arg(s.reopenAttempts);
    if (s.lineDown)
        text += QStringLiteral(", down at the end");
    return text;
}

QStringList formatFigures(const SessionStats &s, const LineSettings &line)
{
    QStringList out;
    out << QStringLiteral("exchanges        %1 in %2 s").arg(s.exchanges).arg(s.elapsedMs / 1000.0, 0, 'f', 2);
    if (s.notSent > 0)
        out << QStringLiteral("not sent         %1").arg(s.notSent);
    if (s.abandoned > 0)
        out << QStringLiteral("abandoned        %1 (on the line at the stop)").arg(s.abandoned);
    out << QStringLiteral("good replies     %1").arg(s.goodReplies);
    const quint64 handed = s.exchanges - s.abandoned;
    const quint64 bad = s.withoutGoodReply();
    QString share = QStringLiteral("no good reply    %1 of %2 exchanges (%3%)")
                        .arg(bad).arg(handed).arg(handed ? 100.0 * bad / handed : 0.0, 0, 'f', 1);
    const QString kinds = outcomeCounts(s.outcomes);
    if (!kinds.isEmpty())
        share += QStringLiteral(": ") + kinds;
    out << share;
    out << QStringLiteral("retries          %1").arg(s.retries);
    QString attaches = QStringLiteral("attaches         %1 accepted of %2 sent (%3 per second)")
                           .arg(s.attaches).arg(s.attachAttempts).arg(s.attachesPerSecond(), 0, 'f', 1);
    const QString attachKinds = outcomeCounts(s.attachOutcomes);
    if (!attachKinds.isEmpty())
        attaches += QStringLiteral("; ") + attachKinds;
    out << attaches;
    out << QStringLiteral("give-ups         %1").arg(s.giveUps());
    for (auto it = s.failures.cbegin(); it != s.failures.cend(); ++it)
        out << QStringLiteral("  result %1 x %2  %3").arg(it.key(), 3).arg(it.value()).arg(describeResult(it.key()));
    out << QStringLiteral("bytes            %1 sent, %2 received, %3 discarded")
               .arg(s.bytesSent).arg(s.bytesReceived).arg(s.bytesDiscarded);
    if (s.lateReplies + s.extraReplies + s.quietWaits > 0) {
        QString stale = QStringLiteral("late replies     %1 discarded (%2 began before their request had left), "
                                       "%3 replies with extra bytes")
                            .arg(s.lateReplies).arg(s.earlyReplies).arg(s.extraReplies);
        if (s.earlyReplies > 0)
            stale += QStringLiteral(" (is --baud the line's speed? --unpaced for an unpaced line)");
        stale += QStringLiteral("; %1 quiet waits, %2 s").arg(s.quietWaits).arg(s.quietWaitMs / 1000.0, 0, 'f', 2);
        if (s.babblingWaits > 0)
            stale += QStringLiteral(", %1 ended with the line still babbling").arg(s.babblingWaits);
        out << stale;
    }
    if (s.echoes + s.badEchoes > 0) {
        QString echo = QStringLiteral("echo             %1 requests heard back, %2 bad (%3 bytes taken back)")
                           .arg(s.echoes).arg(s.badEchoes).arg(s.echoBytes);
        if (s.badEchoes > 0)
            echo += QStringLiteral(": the bus carried something else (a collision, noise, termination)");
        out << echo;
    }
    const QString outages = outageFigure(s);
    if (!outages.isEmpty())
        out << QStringLiteral("outages          %1").arg(outages);
    out << QStringLiteral("read cycles      %1").arg(s.readCycles > 0 ? QString::number(s.readCycles) : QStringLiteral("none"));
    if (s.readCycles > 0) {
        const double n = static_cast<double>(s.readCycles);
        out << QStringLiteral("cycle time       %1 ms average, %2 ms last")
                   .arg(s.cycleMsTotal / n, 0, 'f', 1).arg(s.lastCycleMs, 0, 'f', 1);
        out << QStringLiteral("line time        %1 ms average, %2 ms last (%3 bits per byte at %4 baud)")
                   .arg(s.cycleLineMsTotal / n, 0, 'f', 1).arg(s.lastCycleLineMs, 0, 'f', 1)
                   .arg(line.bitsPerChar()).arg(line.baud);
    }
    if (s.fastCycles > 0)
        out << QStringLiteral("fast cycles      %1 shorter than their line time: a reply answered another request")
                   .arg(s.fastCycles);
    if (s.roundTrips.count > 0)
        out << s.roundTrips.figure();
    for (auto it = s.stations.cbegin(); it != s.stations.cend(); ++it) {
        const StationFigures &f = it.value();
        out << QStringLiteral("station %1  %2 exchanges, %3 good, %4 retries, %5 give-ups, %6 of %7 cycles "
                              "answered, %8 ms on the bus")
                   .arg(it.key(), -3).arg(f.exchanges).arg(f.goodReplies).arg(f.retries).arg(f.giveUps)
                   .arg(f.cyclesAnswered).arg(s.readCycles).arg(f.busMs, 0, 'f', 1);
    }
    return out;
}
