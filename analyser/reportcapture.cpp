/*
 * Turns capture records into the exchanges, values, cycles and figures of a report. A first pass
 * decodes each record, opens an exchange for every request and attaches the next fitting reply to
 * it, while the timeline feeds the figures. A second pass needs the finished list, because it
 * trims estimated end times and names failures by looking at the exchange that follows. Times are
 * microseconds from the first record.
 */
#include "reportcapture.h"

#include "framefigures.h"
#include "frametimeline.h"
#include "linedecoder.h"

#include "areaaddress.h"

#include <QtCore/QDateTime>
#include <QtCore/QtEndian>

#include <cmath>

using FrameDecode::DecodedFrame;
using FrameDecode::FrameKind;
using FrameDecode::LineDecoder;
using FrameDecode::Stream;

namespace {

// Frames from an unknown sender go in as Both, so the timeline later judges them by their kind.
Stream streamOf(quint8 sender)
{
    switch (sender) {
    case Pcap::fromPanel: return Stream::Requests;
    case Pcap::fromPlc: return Stream::Replies;
    default: return Stream::Both;
    }
}

bool isGoodReply(const DecodedFrame &reply) { return reply.isClean() && reply.problems == 0; }

// The values of a good read reply, one sample per element.
void addReplyValues(const DecodedFrame &reply, qint64 timeUs, SeriesCollector *values, QStringList *skipped)
{
    // An area without a name is left out too, since the series name is built from it.
    if (reply.kind != FrameKind::ReadReply || !isGoodReply(reply) || areaName(reply.memType).isEmpty())
        return;
    const bool bits = isBitArea(reply.memType);
    for (int i = 0; i < reply.count; ++i) {
        int value = 0;
        if (bits) {
            // The count is the frame's own claim; the data may hold fewer elements, and reading
            // stops where it ends.
            if (i / 8 >= reply.data.size())
                break;
            // Bits are packed lowest first: element 10 is bit 2 of byte 1.
            value = (static_cast<quint8>(reply.data.at(i / 8)) >> (i % 8)) & 1;
        } else {
            if (2 * i + 1 >= reply.data.size())
                break;
            // Words are unsigned, low byte first: bytes 34 12 in hex give 0x1234, or 4660.
            value = qFromLittleEndian<quint16>(reply.data.constData() + 2 * i);
        }
        values->add(areaName(reply.memType) + QString::number(reply.address + i), bits, timeUs, value, skipped);
    }
}

} // namespace

bool readReportCapture(const QByteArray &content, QVector<CaptureRecord> *records, QStringList *skipped, QString *error)
{
    QString why;
    const CaptureRead read = readCaptureRecords(content, records, &why);
    if (read != CaptureRead::Read) {
        *error = read == CaptureRead::NotCapture ? QStringLiteral("not a capture: %1").arg(why) : why;
        return false;
    }
    // A successful read that still gives a reason means the records before the cut are usable.
    if (!why.isEmpty())
        *skipped << QStringLiteral("the capture is cut short after %1 whole records; the rest is skipped (%2)")
                        .arg(records->size()).arg(why);
    return true;
}

ReportSource reportFromCapture(const QVector<CaptureRecord> &captured, const LineSettings &line)
{
    ReportSource source;
    source.inputKind = QStringLiteral("capture");
    source.line = line;
    source.framesTimedAtStart = true;
    // The time origin below is taken from the first record, so there must be one.
    if (captured.isEmpty())
        return source;
    const qint64 epochUs = captured.constFirst().timeUs;
    source.startTime = QDateTime::fromMSecsSinceEpoch(epochUs / 1000, Qt::UTC).toString(Qt::ISODateWithMs);
    const double charUs = line.charUs();

    LineDecoder decoder;
    FrameTimeline timeline;
    FrameFigures figures;
    SeriesCollector values;
    int garbage = 0, garbageBytes = 0, strayReplies = 0, attaches = 0;
    QVector<DecodedFrame> requests;   // the request of each exchange, for what followed it
    for (const CaptureRecord &c : captured) {
        const qint64 t = c.timeUs - epochUs;
        const Stream stream = streamOf(c.sender);
        QVector<DecodedFrame> frames = decoder.feed(stream, c.bytes, t);
        // Flushing after every record ends its frame there, so an incomplete one does not run on
        // into the next record's bytes.
        frames += decoder.flush(stream);
        for (const DecodedFrame &f : frames) {
            for (const WatchedFrame &w : timeline.add(f))
                figures.add(w);
            // A record holds only a start time, so the end is reckoned from the length: 24 bytes
            // at 500 us each end 12000 us after t.
            const qint64 endUs = t + static_cast<qint64>(std::llround(f.bytes.size() * charUs));
            if (f.kind == FrameKind::Garbage) {
                ++garbage;
                garbageBytes += f.bytes.size();
            } else if (f.isRequest()) {
                ReportExchangeInput x;
                x.request = f.bytes;
                x.sendStartUs = t;
                x.sendEndUs = endUs;
                x.outcome = ReplyOutcome::None;
                // The count is compared before it is raised, so the first attach sees 0 and each
                // later one is a re-attach.
                if (f.kind == FrameKind::Attach)
                    x.event = attaches++ == 0 ? ExchangeEvent::Attach : ExchangeEvent::Reattach;
                source.exchanges.append(x);
                // Grows in step with source.exchanges, so that the same index finds both in the
                // second pass.
                requests.append(f);
            } else if (!source.exchanges.isEmpty() && source.exchanges.last().reply.isEmpty()
                       && !f.has(FrameDecode::NoRequest)) {
                // Only the latest exchange can take a reply, and only its first; a second reply to
                // the same request is counted as stray.
                ReportExchangeInput &x = source.exchanges.last();
                x.reply = f.bytes;
                x.replyStartUs = t;
                x.replyEndUs = endUs;
                x.outcome = isGoodReply(f) ? ReplyOutcome::Good : ReplyOutcome::Bad;
                addReplyValues(f, t, &values, &source.skipped);
            } else {
                ++strayReplies;
            }
        }
    }
    // A request still waiting when the capture ends reaches the figures only through this call.
    for (const WatchedFrame &w : timeline.finish())
        figures.add(w);
    source.figures = figures.lines(charUs);
    if (garbage > 0)
        source.skipped << QStringLiteral("bytes that start no frame (noise): %2, in stretches: %1").arg(garbage).arg(garbageBytes);
    if (strayReplies > 0)
        source.skipped << QStringLiteral("replies that no request waited for: %1").arg(strayReplies);

    // What followed each failure; where each read cycle ended (its first read going out again).
    QString firstRead;
    // The first cycle starts at the first exchange of any kind, so requests sent before the first
    // read, such as an attach, count towards it.
    qint64 cycleStartUs = source.exchanges.isEmpty() ? 0 : source.exchanges.constFirst().sendStartUs;
    for (int i = 0; i < source.exchanges.size(); ++i) {
        ReportExchangeInput &x = source.exchanges[i];
        // A frame's end is reckoned from its length; on a line of one talker at a time it
        // ends by the time the next frame starts, whatever the reckoning says.
        if (x.replyStartUs >= 0)
            x.sendEndUs = std::min(x.sendEndUs, x.replyStartUs);
        if (i + 1 < source.exchanges.size()) {
            const qint64 nextUs = source.exchanges.at(i + 1).sendStartUs;
            x.sendEndUs = std::min(x.sendEndUs, nextUs);
            if (x.replyStartUs >= 0)
                x.replyEndUs = std::min(x.replyEndUs, nextUs);
        }
        const DecodedFrame &request = requests.at(i);
        if (request.kind == FrameKind::Read) {
            const QString label = frameLabel(request);
            if (firstRead.isEmpty())
                firstRead = label;
            else if (label == firstRead) {
                // Reads A B A B A close two cycles, at the second and third A; the one begun by
                // the last A is not recorded.
                source.cycles.append({0, cycleStartUs, x.sendStartUs});
                cycleStartUs = x.sendStartUs;
            }
        }
        // The last exchange has no successor to judge it by, so a failure there keeps the event it
        // has.
        if (x.outcome == ReplyOutcome::Good || i + 1 >= source.exchanges.size())
            continue;
        const bool repeated = source.exchanges.at(i + 1).request == x.request;
        // A failed attach followed by a different request stays an attach, but a repeat of the
        // same bytes makes it a retry.
        if (x.event == ExchangeEvent::None || repeated)
            x.event = repeated ? ExchangeEvent::Retry : ExchangeEvent::GiveUp;
    }
    source.series = values.series;
    return source;
}
