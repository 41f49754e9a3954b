#include "frameformat.h"

#include "framebytes.h"

#include "areaaddress.h"

#include <QtCore/QJsonArray>

using FrameDecode::CheckState;
using FrameDecode::DecodedFrame;
using FrameDecode::FrameKind;

namespace {

constexpr double usPerSecond = 1e6;
constexpr double usPerMs = 1e3;

QString secondsText(qint64 us)
{
    return QStringLiteral("%1").arg(us / usPerSecond, 12, 'f', 6);
}

QString msText(qint64 us)
{
    return QString::number(us / usPerMs, 'f', 2);
}

// The host's terms apply to requests and replies that name an area.
bool namesArea(const DecodedFrame &f)
{
    return f.memType >= 0 && f.kind != FrameKind::Garbage && f.kind != FrameKind::Attach
        && f.kind != FrameKind::AttachReply;
}

QString checkName(CheckState state)
{
    switch (state) {
    case CheckState::Good: return QStringLiteral("good");
    case CheckState::Bad: return QStringLiteral("bad");
    default: return QStringLiteral("absent");
    }
}

QJsonArray problemNames(const DecodedFrame &f)
{
    static const struct { FrameDecode::Problem problem; const char *name; } names[] = {
        {FrameDecode::BadCheck, "bad-check"},     {FrameDecode::WrongLength, "wrong-length"},
        {FrameDecode::BadStart, "bad-start"},     {FrameDecode::NoEndOfBlock, "no-end-of-block"},
        {FrameDecode::Malformed, "malformed"},    {FrameDecode::Unannounced, "unannounced"},
        {FrameDecode::Rejected, "rejected"},      {FrameDecode::NoRequest, "no-request"},
    };
    QJsonArray out;
    for (const auto &entry : names) {
        if (f.has(entry.problem))
            out.append(QLatin1String(entry.name));
    }
    return out;
}

} // namespace

QString frameText(const WatchedFrame &w)
{
    const QString time = secondsText(w.noReply ? w.endUs : w.startUs);
    const QString label = FrameDecode::frameLabel(w.frame);
    if (w.noReply)
        return QStringLiteral("%1 ! no reply to %2").arg(time, label);
    QString text = QStringLiteral("%1 %2 %3  %4").arg(time).arg(QLatin1Char(senderMarker(w.sender))).arg(label, hexBytes(w.frame.bytes));
    QStringList timing;
    if (w.turnaroundUs >= 0)
        timing << QStringLiteral("turnaround %1 ms").arg(msText(w.turnaroundUs));
    else if (w.gapUs >= 0)
        timing << QStringLiteral("gap %1 ms").arg(msText(w.gapUs));
    if (!timing.isEmpty())
        text += QStringLiteral("  [%1]").arg(timing.join(QStringLiteral(", ")));
    return text;
}

QJsonObject frameJson(const WatchedFrame &w)
{
    const DecodedFrame &f = w.frame;
    QJsonObject o{
        {QStringLiteral("t"), (w.noReply ? w.endUs : w.startUs) / usPerSecond},
        {QStringLiteral("from"), QLatin1String(senderName(w.sender))},
        {QStringLiteral("label"), FrameDecode::frameLabel(f)},
    };
    if (w.noReply) {
        o.insert(QStringLiteral("event"), QStringLiteral("no-reply"));
        return o;
    }
    o.insert(QStringLiteral("kind"), FrameDecode::kindName(f.kind));
    o.insert(QStringLiteral("framing"), f.framing == FrameDecode::Framing::Sum ? QStringLiteral("sum") : QStringLiteral("snpx"));
    if (namesArea(f)) {
        o.insert(QStringLiteral("memType"), areaName(f.memType));
        o.insert(QStringLiteral("address"), double(f.address));
        o.insert(QStringLiteral("count"), f.count);
    }
    if (f.framing == FrameDecode::Framing::Sum && f.isRequest()) {
        // What a byte-sum request carries beside its area, for the device to answer by.
        o.insert(QStringLiteral("hostId"), f.hostId0);
        o.insert(QStringLiteral("device"), f.deviceNo);
        o.insert(QStringLiteral("station"), f.station);
        o.insert(QStringLiteral("param1"), double(f.param1));
        o.insert(QStringLiteral("param2"), double(f.param2));
    }
    o.insert(QStringLiteral("check"), checkName(f.check));
    o.insert(QStringLiteral("problems"), problemNames(f));
    o.insert(QStringLiteral("length"), f.bytes.size());
    if (f.expectedLength >= 0)
        o.insert(QStringLiteral("expectedLength"), f.expectedLength);
    o.insert(QStringLiteral("hex"), QString::fromLatin1(f.bytes.toHex().toUpper()));
    o.insert(QStringLiteral("endT"), w.endUs / usPerSecond);
    if (w.gapUs >= 0)
        o.insert(QStringLiteral("gapMs"), w.gapUs / usPerMs);
    if (w.turnaroundUs >= 0)
        o.insert(QStringLiteral("turnaroundMs"), w.turnaroundUs / usPerMs);
    return o;
}
