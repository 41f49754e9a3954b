// What `snpx decode` reads: the analyser's captures (pcap or pcapng, through libpcap), the
// trace lines of `snpx poll --trace` (or the readable output of `snpx tap`), plain hex text,
// or the raw bytes of a line, turned into the chunks of a stream.
#ifndef SNPXHOST_CAPTUREINPUT_H
#define SNPXHOST_CAPTUREINPUT_H

#include "decodedframe.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVector>

enum class CaptureFormat { Auto, Pcap, Trace, Hex, Raw };

struct CaptureChunk {
    FrameDecode::Stream stream = FrameDecode::Stream::Both;
    QByteArray bytes;
    qint64 timeUs = 0;
    bool burst = false;      // the chunk is one whole frame or reply: the stream falls silent after it
                             // (a capture file's records: false, their times tell the silences)
};

struct Capture {
    CaptureFormat format = CaptureFormat::Auto;   // what the input turned out to be
    bool timed = false;                            // the chunks carry the times they came
    qint64 epochUs = -1;                           // a capture file's time 0, in us since 1970; -1: not known
    QString warning;                               // what could not be read of a capture cut short
    QVector<CaptureChunk> chunks;
};

// One trace line: "<time> <marker> [label] <hex bytes> [note]" with marker '>' (request),
// '<' (reply) or '?' (either). The bytes are the longest run of two-digit hex tokens after
// the marker, so that a label before them or a note after them does not matter; "(nothing)"
// is a reply that did not come. False for a line of any other form.
bool parseTraceLine(const QString &line, CaptureChunk *chunk);

// "auto", "pcap" or "pcapng" (either: libpcap tells them apart), "trace", "hex", "raw"
bool parseCaptureFormat(const QString &text, CaptureFormat *format);

// Reads the content of a capture file. Auto: a capture file when libpcap reads it as one;
// else, when it holds bytes that are not text, the raw bytes of a line provided at least one
// frame decodes from them; else trace when any line is a trace line, else hex text. False
// with a one-line *error for content that is none of these (or not what `format` says), and
// for a capture of another link type.
bool readCapture(const QByteArray &content, CaptureFormat format, Capture *capture, QString *error);

#endif
