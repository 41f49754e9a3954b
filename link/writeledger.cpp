#include "writeledger.h"

#include "areaaddress.h"

#include <algorithm>

namespace {

QString causeText(StopCause cause)
{
    switch (cause) {
    case StopCause::TimeLimit: return QStringLiteral("the run reached its --seconds limit");
    case StopCause::LineFailed: return QStringLiteral("the line failed");
    case StopCause::Signal: break;
    }
    return QStringLiteral("the run was stopped");
}

} // namespace

QString writeEndText(const WriteEntry &w)
{
    const QString part = w.delivered > 0 && w.pieces > 1
        ? QStringLiteral("%1 of %2 requests delivered, the rest ").arg(w.delivered).arg(w.pieces)
        : QString();
    switch (w.end) {
    case WriteEnd::Delivered:
        return QStringLiteral("delivered");
    case WriteEnd::GivenUp:
        return part + QStringLiteral("given up (result %1, %2)").arg(w.result).arg(outcomeName(w.why));
    case WriteEnd::Purged:
        return part + QStringLiteral("purged by a give-up, not sent");
    case WriteEnd::NotSent:
        if (w.inFlight || w.unanswered) {
            // It went out: the PLC may have applied it, so never "not sent".
            const ExchangeOutcome why = w.inFlight ? ExchangeOutcome::NoReply : w.unansweredWhy;
            const QString unknown = QStringLiteral("unknown: sent, %1 when %2").arg(outcomeName(why), causeText(w.cause));
            if (w.pieces <= 1)
                return unknown;
            const QString text = QStringLiteral("%1 of %2 requests delivered, request %3 %4")
                                     .arg(w.delivered).arg(w.pieces).arg(w.delivered + 1).arg(unknown);
            return w.delivered + 1 < w.pieces ? text + QStringLiteral(", the rest not sent") : text;
        }
        return part + QStringLiteral("not sent, %1").arg(causeText(w.cause));
    case WriteEnd::Pending:
        break;
    }
    return QStringLiteral("pending");
}

int writePieces(int memType, int values, int blockSize)
{
    if (values <= 0)
        return 0;
    if (isBitArea(memType))
        return values;
    const int block = std::max(blockSize, 1);
    return (values + block - 1) / block;
}

int WriteLedger::add(const QString &text, int pieces, int station)
{
    WriteEntry entry;
    entry.text = text;
    entry.station = station;
    entry.pieces = pieces;
    entries.append(entry);
    return entries.size();
}

WriteEntry *WriteLedger::byTag(int tag)
{
    if (tag < 1 || tag > entries.size())
        return nullptr;
    return &entries[tag - 1];
}

void WriteLedger::note(const ExchangeRecord &record)
{
    WriteEntry *own = record.var.direction == DirectionWrite ? byTag(record.var.hostId1) : nullptr;
    if (record.outcome == ExchangeOutcome::Abandoned) {
        if (own)
            own->inFlight = true;
        return;
    }
    if (own && own->end == WriteEnd::Pending) {
        if (record.completed) {
            own->unanswered = false;
            if (++own->delivered >= own->pieces)
                own->end = WriteEnd::Delivered;
        } else if (record.outcome != ExchangeOutcome::NotSent && record.outcome != ExchangeOutcome::Good) {
            own->unanswered = true;
            own->unansweredWhy = record.outcome;
        }
    }
    if (!isGiveUpResult(record.result))
        return;
    if (own && own->end == WriteEnd::Pending) {
        own->end = WriteEnd::GivenUp;
        own->result = record.result;
        own->why = record.outcome;
    }
    // A give-up drops every queued write of the link; on a bus, those of its station.
    for (WriteEntry &w : entries) {
        if (w.end == WriteEnd::Pending && (w.station < 0 || w.station == record.var.station))
            w.end = WriteEnd::Purged;
    }
}

void WriteLedger::stop(StopCause cause)
{
    for (WriteEntry &w : entries) {
        if (w.end == WriteEnd::Pending) {
            w.end = WriteEnd::NotSent;
            w.cause = cause;
        }
    }
}

bool WriteLedger::allEnded() const
{
    return std::none_of(entries.cbegin(), entries.cend(), [](const WriteEntry &w) { return w.end == WriteEnd::Pending; });
}

bool WriteLedger::allDelivered() const
{
    return std::all_of(entries.cbegin(), entries.cend(), [](const WriteEntry &w) { return w.end == WriteEnd::Delivered; });
}

QStringList WriteLedger::report() const
{
    QStringList out;
    for (const WriteEntry &w : entries)
        out << QStringLiteral("write %1: %2").arg(w.text, writeEndText(w));
    return out;
}
