/*
 * Drives bytes through the decoder and the timeline to the figures, the capture file and the
 * printed line, in that order for each watched frame. feed(), flush() and idle() push bytes or
 * silences in at one end, and the two show() overloads carry what comes out to the other. finish()
 * comes last, because it empties the decoder and timeline and closes the capture. A capture error
 * is reported once and does not stop the output.
 */
#include "frameanalysis.h"

#include "frameformat.h"

#include <QtCore/QJsonDocument>

using FrameDecode::DecodedFrame;
using FrameDecode::Stream;

namespace {

constexpr Stream allStreams[] = {Stream::Requests, Stream::Replies, Stream::Both};

// Flushed line by line, so that a reader on a pipe sees each frame when it is shown and not when a
// buffer fills.
void printLine(std::FILE *out, const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out);
    std::fputc('\n', out);
    std::fflush(out);
}

} // namespace

FrameAnalysis::FrameAnalysis(const AnalysisOutput &out) : output(out) {}

// Optional: without it the writer stays closed, and its write() and close() report success.
bool FrameAnalysis::openCapture(const QString &path, qint64 epochUs, QString *error)
{
    return capture.open(path, epochUs, error);
}

// Bytes on Stream::Both do not end either side's frame, and bytes from one side do not end what is
// pending on Both.
void FrameAnalysis::feed(Stream stream, const QByteArray &bytes, qint64 timeUs)
{
    if (bytes.isEmpty())
        return;
    // One side speaks at a time: when one starts, what the other said has ended.
    if (stream != Stream::Both) {
        const Stream other = stream == Stream::Requests ? Stream::Replies : Stream::Requests;
        if (pending[static_cast<int>(other)].bytes)
            flush(other);
    }
    Pending &p = pending[static_cast<int>(stream)];
    p.bytes = true;
    p.lastUs = timeUs;
    show(decoder.feed(stream, bytes, timeUs));
}

void FrameAnalysis::flush(Stream stream)
{
    pending[static_cast<int>(stream)].bytes = false;
    show(decoder.flush(stream));
}

// With a gap of 5000, a stream last fed at 10000 is flushed from 15000 on. flush() clears its
// mark, so a lasting silence flushes it once.
void FrameAnalysis::idle(qint64 nowUs, qint64 gapUs)
{
    for (Stream stream : allStreams) {
        const Pending &p = pending[static_cast<int>(stream)];
        if (p.bytes && nowUs - p.lastUs >= gapUs)
            flush(stream);
    }
}

// The decoder is flushed before the timeline finishes, as a last reply held in it may still answer
// a request. The capture is closed after the last show(), which writes to it.
bool FrameAnalysis::finish()
{
    for (Stream stream : allStreams)
        flush(stream);
    for (const WatchedFrame &w : timeline.finish())
        show(w);
    if (!capture.close())
        reportCaptureError();
    if (!output.figures)
        return !captureFailed;
    if (output.json) {
        const QJsonObject figures{{QStringLiteral("figures"), totals.json(output.timed ? output.charUs : 0)}};
        printLine(output.out, QJsonDocument(figures).toJson(QJsonDocument::Compact));
        return !captureFailed;
    }
    printLine(output.out, QByteArray());
    for (const QString &line : totals.lines(output.timed ? output.charUs : 0))
        printLine(output.out, line.toLocal8Bit());
    return !captureFailed;
}

void FrameAnalysis::reportCaptureError()
{
    if (captureFailed)
        return;
    captureFailed = true;
    std::fprintf(stderr, "snpx %s: %s\n", output.command.toLocal8Bit().constData(), capture.error().toLocal8Bit().constData());
    std::fflush(stderr);
}

void FrameAnalysis::show(const QVector<DecodedFrame> &frames)
{
    for (const DecodedFrame &frame : frames) {
        for (const WatchedFrame &w : timeline.add(frame))
            show(w);
    }
}

void FrameAnalysis::show(const WatchedFrame &frame)
{
    WatchedFrame w = frame;
    // Done before the totals are added, so invented times reach neither the turnaround figures nor
    // the printed line.
    if (!output.timed)
        w.gapUs = w.turnaroundUs = -1;   // no times to tell them
    totals.add(w);
    if (!capture.write(w))
        reportCaptureError();
    if (output.json)
        printLine(output.out, QJsonDocument(frameJson(w)).toJson(QJsonDocument::Compact));
    else
        printLine(output.out, frameText(w).toLocal8Bit());
}
