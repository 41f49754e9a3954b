/*
 * Builds a report in one pass from buildReportModel(): the exchanges are put in time order,
 * decoded to text, counted for faults, then summed into histograms, line use and cycle lengths.
 * The order matters, since decoding carries a decoder and the end of the last frame from one
 * exchange of a link to the next. The later steps work on the decoded exchanges and index per-link
 * arrays by a link number that has been brought into range beforehand. SeriesCollector stands
 * apart from that pass and gathers element values by name.
 */
#include "reportmodel.h"

#include "frameformat.h"
#include "linedecoder.h"

#include <algorithm>
#include <cmath>

using FrameDecode::DecodedFrame;
using FrameDecode::FrameKind;
using FrameDecode::LineDecoder;
using FrameDecode::Stream;

namespace {

constexpr double usPerMs = 1000.0;
constexpr int histogramBins = 60;
constexpr int lineUseBins = 400;

// 1, 2 or 5 times a power of ten, at least `width`.
double roundWidth(double width)
{
    // Zero comes from values that are all equal; the negated test also catches NaN, which would
    // otherwise reach log10().
    if (!(width > 0))
        return 1;
    // A width of 0.37 gives the power 0.1; the steps 0.1 and 0.2 are too small, so 0.5 is
    // returned.
    const double power = std::pow(10.0, std::floor(std::log10(width)));
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        // The tolerance keeps a width that is a rounding error above a step from jumping to the
        // next one.
        if (step * power >= width * (1 - 1e-9))
            return step * power;
    }
    return 10 * power;
}

// The flush ends the burst, so bytes of an incomplete frame come out here and do not run into the
// next burst of the same stream.
QVector<DecodedFrame> decodeBurst(LineDecoder *decoder, Stream stream, const QByteArray &bytes, qint64 timeUs)
{
    QVector<DecodedFrame> frames = decoder->feed(stream, bytes, timeUs);
    frames += decoder->flush(stream);
    return frames;
}

// The frames of one side of an exchange as `snpx decode` prints them, one a line.
QString framesText(const QVector<DecodedFrame> &frames, Sender sender, qint64 startUs, qint64 endUs,
                   qint64 gapUs, qint64 turnaroundUs)
{
    // All frames of a burst share its start and end. Only the first line carries the gap and the
    // turnaround, as the later frames follow within the same burst.
    QStringList lines;
    for (const DecodedFrame &f : frames) {
        WatchedFrame w;
        w.frame = f;
        w.sender = sender;
        w.startUs = startUs;
        w.endUs = endUs;
        w.gapUs = lines.isEmpty() ? gapUs : 0;
        w.turnaroundUs = lines.isEmpty() ? turnaroundUs : -1;
        lines << frameText(w);
    }
    return lines.join(QLatin1Char('\n'));
}

// Takes the first frame that decoded, so noise ahead of a request does not name the exchange;
// garbage gives the label only when there is nothing else.
QString requestLabel(const QVector<DecodedFrame> &frames)
{
    for (const DecodedFrame &f : frames) {
        if (f.kind != FrameKind::Garbage)
            return frameLabel(f);
    }
    return frames.isEmpty() ? QStringLiteral("nothing") : frameLabel(frames.constFirst());
}

// Needs the exchanges in time order and every link in range, as both arrays are indexed unchecked.
void decodeExchanges(const ReportSource &source, QVector<ReportExchange> *out)
{
    // Each link its own line: its own decoder and gaps.
    QVector<LineDecoder> decoders(source.linkCount());
    QVector<qint64> previousEnds(source.linkCount(), -1);
    out->reserve(source.exchanges.size());
    for (const ReportExchangeInput &in : source.exchanges) {
        LineDecoder &decoder = decoders[in.link];
        qint64 &previousEndUs = previousEnds[in.link];
        ReportExchange x;
        x.in = in;
        // What the texts time each frame by: its first byte alone, or its whole span.
        const qint64 sendEndUs = source.framesTimedAtStart ? in.sendStartUs : in.sendEndUs;
        // With the previous end at 5000 and this send at 7000 the gap is 2000. Overlapping times
        // give 0, because -1 is kept for the first frame of a link.
        const qint64 gapUs = previousEndUs < 0 ? -1 : std::max<qint64>(0, in.sendStartUs - previousEndUs);
        const QVector<DecodedFrame> request = decodeBurst(&decoder, Stream::Requests, in.request, in.sendStartUs);
        x.label = requestLabel(request);
        x.requestText = framesText(request, Sender::Panel, in.sendStartUs, sendEndUs, gapUs, -1);
        previousEndUs = sendEndUs;
        if (!in.reply.isEmpty()) {
            // The texts never show a reply starting before its request, nor ending before it
            // starts. x.in keeps the times as read.
            const qint64 startUs = std::max(in.replyStartUs, in.sendStartUs);
            const qint64 endUs = source.framesTimedAtStart ? startUs : std::max(in.replyEndUs, startUs);
            const QVector<DecodedFrame> reply = decodeBurst(&decoder, Stream::Replies, in.reply, startUs);
            x.replyText = framesText(reply, Sender::Plc, startUs, endUs, -1, std::max<qint64>(0, startUs - sendEndUs));
            previousEndUs = endUs;
        } else if (!request.isEmpty()) {
            // The notice repeats the last frame of the request. Without a reply replyEndUs may be
            // -1, so the end is at least that of the send. An exchange with neither request frames
            // nor reply gets no text.
            WatchedFrame notice;
            notice.frame = request.constLast();
            notice.sender = Sender::Panel;
            notice.noReply = true;
            notice.startUs = in.sendStartUs;
            notice.endUs = std::max(in.replyEndUs, sendEndUs);
            x.replyText = frameText(notice);
        }
        out->append(x);
    }
}

// Takes the times from x.in, not the adjusted ones of the texts. The span must be complete before
// the line use is computed, since it sets the bin width for every link.
void distributions(ReportModel *m)
{
    QVector<double> roundTrips, turnarounds;
    QVector<QVector<Interval>> busy(m->source.linkCount());
    for (const ReportExchange &x : m->exchanges) {
        busy[x.in.link].append({x.in.sendStartUs, x.in.sendEndUs});
        m->spanUs = std::max({m->spanUs, x.in.sendEndUs, x.in.replyEndUs});
        // An exchange without a timed reply still counts as busy line for its request, but has no
        // round trip or turnaround.
        if (x.in.replyStartUs < 0 || x.in.reply.isEmpty())
            continue;
        busy[x.in.link].append({x.in.replyStartUs, x.in.replyEndUs});
        roundTrips.append((x.in.replyStartUs - x.in.sendStartUs) / usPerMs);
        turnarounds.append(std::max<qint64>(0, x.in.replyStartUs - x.in.sendEndUs) / usPerMs);
    }
    m->roundTrip = makeHistogram(roundTrips, histogramBins);
    m->turnaround = makeHistogram(turnarounds, histogramBins);
    const int bins = m->spanUs > 0 ? lineUseBins : 0;
    // Must stay the same rounding up as in lineUse(), or the bins would be drawn at the wrong
    // times.
    m->useBinUs = bins > 0 ? (m->spanUs + bins - 1) / bins : 0;
    for (const QVector<Interval> &linkBusy : busy)
        m->lineUse.append(lineUse(linkBusy, m->spanUs, bins));
}

void cycles(ReportModel *m)
{
    // Sized by links, so a link without cycles keeps an empty entry. Spans with a bad link or
    // reversed times are dropped; one from 2000 to 5500 us is stored as 3.5 ms.
    m->cycles.resize(m->source.linkCount());
    for (const CycleSpan &c : m->source.cycles) {
        if (c.link < 0 || c.link >= m->cycles.size() || c.startUs < 0 || c.endUs < c.startUs)
            continue;
        m->cycles[c.link].startUs.append(c.startUs);
        m->cycles[c.link].ms.append((c.endUs - c.startUs) / usPerMs);
    }
}

} // namespace

QString replyOutcomeName(ReplyOutcome outcome)
{
    switch (outcome) {
    case ReplyOutcome::Good: return QStringLiteral("good");
    case ReplyOutcome::Bad: return QStringLiteral("bad");
    case ReplyOutcome::None: return QStringLiteral("none");
    }
    return QString();
}

QString exchangeEventName(ExchangeEvent event)
{
    switch (event) {
    case ExchangeEvent::None: return QString();
    case ExchangeEvent::Retry: return QStringLiteral("retry");
    case ExchangeEvent::GiveUp: return QStringLiteral("give-up");
    case ExchangeEvent::Attach: return QStringLiteral("attach");
    case ExchangeEvent::Reattach: return QStringLiteral("re-attach");
    }
    return QString();
}

// `index` holds positions in `series`, so entries must not be removed or reordered while
// collecting. Once the limit is reached, known names still take values; new ones are dropped, with
// one message for the first. `bit` counts only when the series is created.
void SeriesCollector::add(const QString &name, bool bit, qint64 timeUs, int value, QStringList *skipped)
{
    auto it = index.constFind(name);
    if (it == index.constEnd()) {
        if (series.size() >= maxSeries) {
            if (!tooMany)
                *skipped << QStringLiteral("the values of elements past the first %1 (from %2 on) are not drawn").arg(maxSeries).arg(name);
            tooMany = true;
            return;
        }
        it = index.insert(name, series.size());
        series.append(ReportSeries{name, bit, {}, {}});
    }
    ReportSeries &s = series[it.value()];
    s.timesUs.append(timeUs);
    s.values.append(value);
}

// A plain attach is no fault by itself, but any exchange without a good reply is.
bool ReportExchange::isFault() const
{
    return in.outcome != ReplyOutcome::Good || in.event == ExchangeEvent::Retry
           || in.event == ExchangeEvent::GiveUp || in.event == ExchangeEvent::Reattach;
}

Histogram makeHistogram(const QVector<double> &values, int maxBins)
{
    Histogram h;
    if (values.isEmpty() || maxBins < 1)
        return h;
    const auto [lo, hi] = std::minmax_element(values.cbegin(), values.cend());
    h.binMs = roundWidth((*hi - *lo) / maxBins);
    h.lowMs = std::floor(*lo / h.binMs) * h.binMs;
    // The low edge is rounded down to a multiple of the width, and a highest value lying on an
    // edge opens one more bin, hence maxBins + 1: 0 to 60 in 60 bins gives width 1 and 61 counts.
    const int bins = std::clamp(static_cast<int>(std::floor((*hi - h.lowMs) / h.binMs)) + 1, 1, maxBins + 1);
    h.counts.fill(0, bins);
    for (double v : values)
        ++h.counts[std::clamp(static_cast<int>(std::floor((v - h.lowMs) / h.binMs)), 0, bins - 1)];
    return h;
}

QVector<double> lineUse(const QVector<Interval> &busy, qint64 spanUs, int bins)
{
    QVector<double> share(std::max(bins, 0), 0.0);
    if (bins <= 0 || spanUs <= 0)
        return share;
    // Rounded up so that the bins reach the end of the span. A span of 1000 in 400 bins gives 3 us
    // each, and the bins past the end stay 0.
    const qint64 binUs = (spanUs + bins - 1) / bins;
    for (const Interval &i : busy) {
        const qint64 start = std::clamp<qint64>(i.startUs, 0, spanUs);
        // Clamping to `start` makes a reversed interval empty. With 3 us bins, 2 to 7 adds 1/3, 1
        // and 1/3 to the first three bins.
        const qint64 end = std::clamp<qint64>(i.endUs, start, spanUs);
        for (qint64 b = start / binUs; b < bins && b * binUs < end; ++b) {
            const qint64 from = std::max(start, b * binUs), to = std::min(end, (b + 1) * binUs);
            share[static_cast<int>(b)] += static_cast<double>(to - from) / binUs;
        }
    }
    // Overlapping intervals are added up, so a bin can exceed its full width before this.
    for (double &s : share)
        s = std::min(s, 1.0);
    return share;
}

ReportModel buildReportModel(const ReportSource &source)
{
    ReportModel m;
    m.source = source;
    // The page finds what is in view by time.
    std::stable_sort(m.source.exchanges.begin(), m.source.exchanges.end(),
                     [](const ReportExchangeInput &a, const ReportExchangeInput &b) { return a.sendStartUs < b.sendStartUs; });
    // Unknown links fall to the first one; this has to come before decoding.
    for (ReportExchangeInput &x : m.source.exchanges) {
        if (x.link < 0 || x.link >= m.source.linkCount())
            x.link = 0;
    }
    decodeExchanges(m.source, &m.exchanges);
    m.source.exchanges.clear();   // each is kept in its ReportExchange
    for (const ReportExchange &x : m.exchanges)
        m.faults += x.isFault() ? 1 : 0;
    distributions(&m);
    cycles(&m);
    return m;
}
