/*
 * Renders one watched frame as a readable line or as a JSON object. Both take the decoded wording
 * from frameWords() and add times, sender and timing from the watched frame. A missing reply takes
 * a short form in both and is placed at its end time, when the wait was over.
 */
#include "frameformat.h"

#include "framewords.h"

#include <QtCore/QJsonArray>

using FrameDecode::DecodedFrame;
using FrameDecode::FrameWords;

namespace {

constexpr double usPerSecond = 1e6;
constexpr double usPerMs = 1e3;

// Padded to 12 places so that the columns line up: 1234567 us becomes "1.234567" with four blanks
// in front.
QString secondsText(qint64 us)
{
    return QStringLiteral("%1").arg(us / usPerSecond, 12, 'f', 6);
}

QString msText(qint64 us)
{
    return QString::number(us / usPerMs, 'f', 2);
}

} // namespace

QString frameText(const WatchedFrame &w)
{
    const QString time = secondsText(w.noReply ? w.endUs : w.startUs);
    const FrameWords words = FrameDecode::frameWords(w.frame);
    // The '!' and the words after it are no stream markers, so parseTraceLine() does not take this
    // line for a trace line.
    if (w.noReply)
        return QStringLiteral("%1 ! no reply to %2").arg(time, words.label);
    // Label and hex go into one arg() call, so a '%' with a digit in the label is not replaced by
    // the hex. The order of time, marker, label and bytes is the one parseTraceLine() reads.
    QString text = QStringLiteral("%1 %2 %3  %4").arg(time).arg(QLatin1Char(senderMarker(w.sender))).arg(words.label, words.hex);
    QStringList timing;
    // The turnaround replaces the gap here, while the JSON form carries both. A value of -1 means
    // not known and prints nothing.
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
    const FrameWords words = FrameDecode::frameWords(f);
    QJsonObject o{
        {QStringLiteral("t"), (w.noReply ? w.endUs : w.startUs) / usPerSecond},
        {QStringLiteral("from"), QLatin1String(senderName(w.sender))},
        {QStringLiteral("label"), words.label},
    };
    // A notice ends here with only t, from, label and event, so a consumer should look for "event"
    // before it relies on "kind" or "hex".
    if (w.noReply) {
        o.insert(QStringLiteral("event"), QStringLiteral("no-reply"));
        return o;
    }
    o.insert(QStringLiteral("kind"), words.kind);
    o.insert(QStringLiteral("framing"), words.framing);
    // Keys that do not apply are left out, not set to null, here and for the expected length, gap
    // and turnaround below.
    if (words.namesArea) {
        o.insert(QStringLiteral("memType"), words.area);
        o.insert(QStringLiteral("address"), double(words.address));
        o.insert(QStringLiteral("count"), words.count);
    }
    if (f.framing == FrameDecode::Framing::Sum && f.isRequest()) {
        // What a byte-sum request carries beside its area, for the device to answer by.
        o.insert(QStringLiteral("hostId"), f.hostId0);
        o.insert(QStringLiteral("device"), f.deviceNo);
        o.insert(QStringLiteral("station"), f.station);
        o.insert(QStringLiteral("param1"), double(f.param1));
        o.insert(QStringLiteral("param2"), double(f.param2));
    }
    o.insert(QStringLiteral("check"), words.check);
    o.insert(QStringLiteral("problems"), QJsonArray::fromStringList(words.problems));
    o.insert(QStringLiteral("length"), f.bytes.size());
    if (f.expectedLength >= 0)
        o.insert(QStringLiteral("expectedLength"), f.expectedLength);
    o.insert(QStringLiteral("hex"), words.packedHex);
    // In seconds, like "t", whereas the gap and turnaround are in milliseconds: 12340 us gives
    // 0.01234 here and 12.34 there.
    o.insert(QStringLiteral("endT"), w.endUs / usPerSecond);
    if (w.gapUs >= 0)
        o.insert(QStringLiteral("gapMs"), w.gapUs / usPerMs);
    if (w.turnaroundUs >= 0)
        o.insert(QStringLiteral("turnaroundMs"), w.turnaroundUs / usPerMs);
    return o;
}
