// The common path of `snpx tap`, `snpx sniff` and `snpx decode`: bytes of a line in, decoded
// frames in time out, as readable lines or JSON lines and into a capture, and the figures at
// the end.
//
//   FrameAnalysis analysis(output);
//   analysis.feed(Stream::Requests, bytes, nowUs);
//   analysis.idle(nowUs, gapUs);     // between reads: a stream quiet for gapUs has ended its frame
//   analysis.finish();               // prints the figures
#ifndef SNPXHOST_FRAMEANALYSIS_H
#define SNPXHOST_FRAMEANALYSIS_H

#include "framefigures.h"
#include "frametimeline.h"
#include "capturefile.h"

#include "linedecoder.h"

#include <cstdio>

struct AnalysisOutput {
    std::FILE *out = stdout;
    bool json = false;
    bool figures = true;
    double charUs = 0;         // one character's time on the line, for the utilisation
    bool timed = true;         // the bytes came with the times they were seen
    QString command;           // names the command in the one line of a write error
};

class FrameAnalysis {
public:
    explicit FrameAnalysis(const AnalysisOutput &output);

    // Opens the capture file; the watch's time 0 is at `epochUs` (microseconds since 1970).
    bool openCapture(const QString &path, qint64 epochUs, QString *error);

    void feed(FrameDecode::Stream stream, const QByteArray &bytes, qint64 timeUs);
    // The stream fell silent: what it holds is all of its last frame.
    void flush(FrameDecode::Stream stream);
    // Flushes every stream whose last byte came at least gapUs before nowUs.
    void idle(qint64 nowUs, qint64 gapUs);
    // Flushes everything, shows what went unanswered and prints the figures. False when the
    // capture file could not be written whole (reported on stderr when it happened).
    bool finish();

    const FrameFigures &figures() const { return totals; }

private:
    void show(const QVector<FrameDecode::DecodedFrame> &frames);
    void show(const WatchedFrame &frame);
    void reportCaptureError();   // once

    AnalysisOutput output;
    FrameDecode::LineDecoder decoder;
    FrameTimeline timeline;
    FrameFigures totals;
    CaptureWriter capture;
    bool captureFailed = false;
    struct Pending { bool bytes = false; qint64 lastUs = 0; };
    Pending pending[3];   // by Stream
};

#endif
