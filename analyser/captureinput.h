// What `snpx decode` reads: the trace lines of `snpx poll --trace` (or the readable output
// of `snpx tap`), plain hex text, or the raw bytes of a line, turned into the chunks of a
// stream.
#ifndef SNPXHOST_CAPTUREINPUT_H
#define SNPXHOST_CAPTUREINPUT_H

#include "decodedframe.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVector>

enum class CaptureFormat { Auto, Trace, Hex, Raw };

struct CaptureChunk {
    FrameDecode::Stream stream = FrameDecode::Stream::Both;
    QByteArray bytes;
    qint64 timeUs = 0;
    bool burst = false;      // the chunk is one whole frame or reply: the stream falls silent after it
};

struct Capture {
    CaptureFormat format = CaptureFormat::Auto;   // what the input turned out to be
    bool timed = false;                            // the chunks carry the times they came
    QVector<CaptureChunk> chunks;
};

// One trace line: "<time> <marker> [label] <hex bytes> [note]" with marker '>' (request),
// '<' (reply) or '?' (either). The bytes are the longest run of two-digit hex tokens after
// the marker, so that a label before them or a note after them does not matter; "(nothing)"
// is a reply that did not come. False for a line of any other form.
bool parseTraceLine(const QString &line, CaptureChunk *chunk);

// "auto", "trace", "hex", "raw"
bool parseCaptureFormat(const QString &text, CaptureFormat *format);

// Reads the content of a capture file. Auto: raw when it holds bytes that are not text,
// trace when any line is a trace line, else hex text. False with a one-line *error when
// the text is neither.
bool readCapture(const QByteArray &content, CaptureFormat format, Capture *capture, QString *error);

#endif
