#include "framewords.h"

#include "areaaddress.h"
#include "framebytes.h"

namespace FrameDecode {

namespace {

// The host's terms apply to requests and replies that name an area.
bool namesAnArea(const DecodedFrame &f)
{
    return f.memType >= 0 && f.kind != FrameKind::Garbage && f.kind != FrameKind::Attach
        && f.kind != FrameKind::AttachReply;
}

} // namespace

QString checkName(CheckState state)
{
    switch (state) {
    case CheckState::Good: return QStringLiteral("good");
    case CheckState::Bad: return QStringLiteral("bad");
    default: return QStringLiteral("absent");
    }
}

QStringList problemNames(const DecodedFrame &f)
{
    static const struct { Problem problem; const char *name; } names[] = {
        {BadCheck, "bad-check"},     {WrongLength, "wrong-length"},
        {BadStart, "bad-start"},     {NoEndOfBlock, "no-end-of-block"},
        {Malformed, "malformed"},    {Unannounced, "unannounced"},
        {Rejected, "rejected"},      {NoRequest, "no-request"},
    };
    QStringList out;
    for (const auto &entry : names) {
        if (f.has(entry.problem))
            out.append(QLatin1String(entry.name));
    }
    return out;
}

FrameWords frameWords(const DecodedFrame &f)
{
    FrameWords w;
    w.label = frameLabel(f);
    w.kind = kindName(f.kind);
    w.framing = f.framing == Framing::Sum ? QStringLiteral("sum") : QStringLiteral("snpx");
    w.namesArea = namesAnArea(f);
    if (w.namesArea) {
        w.area = areaName(f.memType);
        w.address = f.address;
        w.count = f.count;
    }
    w.check = checkName(f.check);
    w.problems = problemNames(f);
    w.hex = hexBytes(f.bytes);
    w.packedHex = QString::fromLatin1(f.bytes.toHex().toUpper());
    return w;
}

} // namespace FrameDecode
