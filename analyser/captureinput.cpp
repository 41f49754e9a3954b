/*
 * Turns the content of a capture file, trace, hex text or raw line into chunks with a stream,
 * bytes and a time. readCapture() settles the format first and then hands the content to one
 * reader. Under Auto it asks libpcap first, then looks for bytes outside text, then for a trace
 * line, and falls back to hex text. parseTraceLine() serves both to recognise a trace and to read
 * it, so the two cannot disagree.
 */
#include "captureinput.h"

#include "capturefile.h"

#include "linedecoder.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <cctype>

using FrameDecode::Stream;

namespace {

constexpr double usPerSecond = 1e6;

bool isHexPair(const QString &token)
{
    static const QRegularExpression pair(QStringLiteral("^[0-9A-Fa-f]{2}$"));
    return pair.match(token).hasMatch();
}

// Leaves *stream alone when the token is no marker, so parseTraceLine() can call it on one token
// after another.
bool markerStream(const QString &token, Stream *stream)
{
    if (token == QLatin1String(">"))
        *stream = Stream::Requests;
    else if (token == QLatin1String("<"))
        *stream = Stream::Replies;
    else if (token == QLatin1String("?"))
        *stream = Stream::Both;
    else
        return false;
    return true;
}

// Empty parts are dropped because a time may be padded with blanks in front, as secondsText() in
// frameformat.cpp does. Token 0 is then still the time.
QStringList tokensOf(const QString &line)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return line.split(space, Qt::SkipEmptyParts);
}

// A byte outside text (controls other than tab, line ends and form feed): a raw capture.
bool looksBinary(const QByteArray &content)
{
    for (char c : content) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as controls. As it is, they pass as text, so a comment in a local encoding does
        // not make the content binary.
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F)
            return true;
    }
    return false;
}

// Hex text: pairs of digits, with or without spaces between them; '#' starts a comment.
bool parseHexText(const QByteArray &content, QByteArray *bytes, QString *error)
{
    // Digits are gathered across blanks and paired per line: "0 1 02" gives the bytes 01 02, but a
    // byte cannot run over a line end. On failure *bytes still holds the earlier lines.
    int lineNo = 0;
    for (const QByteArray &raw : content.split('\n')) {
        ++lineNo;
        QByteArray line = raw;
        const int hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        QByteArray digits;
        for (char c : line) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f')
                continue;
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                *error = QStringLiteral("line %1 is neither a trace line nor hex bytes: '%2'")
                             .arg(lineNo).arg(QString::fromLocal8Bit(raw.trimmed()).left(60));
                return false;
            }
            digits.append(c);
        }
        if (digits.size() % 2 != 0) {
            *error = QStringLiteral("line %1 has an odd number of hex digits").arg(lineNo);
            return false;
        }
        bytes->append(QByteArray::fromHex(digits));
    }
    return true;
}

// Lines of any other form are skipped without an error, so readCapture() checks hasTraceLine()
// first. A "(nothing)" line still adds a chunk, one without bytes.
bool readTrace(const QByteArray &content, Capture *capture)
{
    for (const QByteArray &raw : content.split('\n')) {
        CaptureChunk chunk;
        if (parseTraceLine(QString::fromLocal8Bit(raw), &chunk))
            capture->chunks.append(chunk);
    }
    return true;
}

bool hasTraceLine(const QByteArray &content)
{
    for (const QByteArray &raw : content.split('\n')) {
        CaptureChunk chunk;
        if (parseTraceLine(QString::fromLocal8Bit(raw), &chunk))
            return true;
    }
    return false;
}

// Raw bytes from which not one sound frame decodes are not a line's.
bool holdsAFrame(const QByteArray &content)
{
    // The decoder may hold back a last frame until the stream ends, so the flush is needed to
    // judge content that is just one frame. One frame without problems is enough, whatever garbage
    // surrounds it.
    FrameDecode::LineDecoder decoder;
    QVector<FrameDecode::DecodedFrame> frames = decoder.feed(Stream::Both, content, 0);
    frames += decoder.flush(Stream::Both);
    return std::any_of(frames.cbegin(), frames.cend(), [](const FrameDecode::DecodedFrame &f) {
        return f.kind != FrameDecode::FrameKind::Garbage && f.problems == 0;
    });
}

Stream senderStream(quint8 sender)
{
    switch (sender) {
    case Pcap::fromPanel: return Stream::Requests;
    case Pcap::fromPlc: return Stream::Replies;
    default: return Stream::Both;
    }
}

void takeRecords(const QVector<CaptureRecord> &records, Capture *capture)
{
    capture->timed = true;
    // Times become relative to the first record: records at 5000000 and 5012000 us give chunks at
    // 0 and 12000, and adding epochUs gives the wall clock back. With no records epochUs is -1 and
    // the loop does not run, so -1 is not subtracted from anything.
    capture->epochUs = records.isEmpty() ? -1 : records.constFirst().timeUs;
    for (const CaptureRecord &record : records) {
        CaptureChunk chunk;
        chunk.stream = senderStream(record.sender);
        chunk.bytes = record.bytes;
        chunk.timeUs = record.timeUs - capture->epochUs;
        // A record is one frame as the analyser cut it; frames that came in one burst (a reply
        // behind a stray byte) are cut again by the decoder, so the silence between records
        // ends a burst, as on the line (FrameAnalysis::idle).
        chunk.burst = false;
        capture->chunks.append(chunk);
    }
}

// Reads a capture file; *why says what libpcap found wrong when it is not Read.
CaptureRead readPcap(const QByteArray &content, Capture *capture, QString *why)
{
    QVector<CaptureRecord> records;
    const CaptureRead read = readCaptureRecords(content, &records, why);
    if (read == CaptureRead::Read) {
        capture->format = CaptureFormat::Pcap;
        if (!why->isEmpty())
            capture->warning = QStringLiteral("the capture is cut short after %1 records: %2").arg(records.size()).arg(*why);
        takeRecords(records, capture);
    }
    return read;
}

} // namespace

// Writes to *chunk only when it returns true. In "0.0123 > READ 01 02 03 ok" the marker is token
// 1, READ and ok are not hex pairs, and the run of three from token 3 gives the bytes.
bool parseTraceLine(const QString &line, CaptureChunk *chunk)
{
    const QStringList tokens = tokensOf(line);
    // The marker follows the time ("0.0123 > ..."), perhaps after a field or two more.
    constexpr int lastMarkerAt = 3;
    Stream stream = Stream::Both;
    // The search starts behind the time and stops after token 3, so a '>' further along in a note
    // does not make a trace line.
    int marker = 1;
    while (marker < tokens.size() && marker <= lastMarkerAt && !markerStream(tokens.at(marker), &stream))
        ++marker;
    if (marker >= tokens.size() || marker > lastMarkerAt)
        return false;
    bool timed = false;
    // The first token need not be a number: a line with a marker in place but no readable time is
    // still accepted, with time 0.
    const double seconds = tokens.at(0).toDouble(&timed);
    int bestStart = -1, bestLength = 0;
    for (int i = marker + 1; i < tokens.size();) {
        if (!isHexPair(tokens.at(i))) {
            ++i;
            continue;
        }
        // Measures the whole run from i. A label that happens to look like hex loses to longer
        // data: in "0.0123 > AD 7 05 06" the run AD has length 1 and 05 06 has length 2.
        int j = i;
        while (j < tokens.size() && isHexPair(tokens.at(j)))
            ++j;
        if (j - i >= bestLength) {   // on a tie the later run: the bytes come after the label
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    chunk->stream = stream;
    // Adding 0.5 before the cast rounds to the nearest microsecond. Otherwise a product just below
    // 12300 would be cut to 12299.
    chunk->timeUs = timed ? static_cast<qint64>(seconds * usPerSecond + 0.5) : 0;
    chunk->burst = true;
    chunk->bytes.clear();
    // A marker without bytes is still a trace line. "(nothing)" is tested as well, so that a
    // hex-like label in such a line is not taken for data.
    if (bestLength == 0 || line.contains(QLatin1String("(nothing)")))
        return true;
    for (int i = bestStart; i < bestStart + bestLength; ++i)
        chunk->bytes.append(static_cast<char>(tokens.at(i).toInt(nullptr, 16)));
    return true;
}

// The match is exact and case-sensitive, and *format is unchanged when the name is not known.
bool parseCaptureFormat(const QString &text, CaptureFormat *format)
{
    static const struct { const char *name; CaptureFormat format; } names[] = {
        {"auto", CaptureFormat::Auto}, {"pcap", CaptureFormat::Pcap}, {"pcapng", CaptureFormat::Pcap},
        {"trace", CaptureFormat::Trace},
        {"hex", CaptureFormat::Hex}, {"raw", CaptureFormat::Raw},
    };
    for (const auto &entry : names) {
        if (text == QLatin1String(entry.name)) {
            *format = entry.format;
            return true;
        }
    }
    return false;
}

bool readCapture(const QByteArray &content, CaptureFormat format, Capture *capture, QString *error)
{
    *capture = Capture();
    if (format == CaptureFormat::Pcap || format == CaptureFormat::Auto) {
        QString why;
        const CaptureRead read = readPcap(content, capture, &why);
        if (read == CaptureRead::Read)
            return true;
        // Under Auto only NotCapture goes on to the other formats. Bad ends the search, as libpcap
        // did recognise a capture and its records must not be decoded as raw bytes.
        if (read == CaptureRead::Bad || format == CaptureFormat::Pcap) {
            *error = read == CaptureRead::Bad ? why : QStringLiteral("not a capture file (pcap or pcapng): %1").arg(why);
            return false;
        }
        if (looksBinary(content) && !holdsAFrame(content)) {
            *error = QStringLiteral("neither a capture file (pcap, pcapng: %1) nor a trace, hex text or the raw bytes "
                                    "of a line (no frame in it)").arg(why);
            return false;
        }
        // The binary test comes before the trace test, so raw bytes that happen to contain
        // something like a trace line stay raw.
        if (looksBinary(content))
            format = CaptureFormat::Raw;
        else if (hasTraceLine(content))
            format = CaptureFormat::Trace;
        else
            format = CaptureFormat::Hex;
    }
    // Auto has been replaced by a definite format here, and a capture file has returned already,
    // with its format and `timed` set by readPcap().
    capture->format = format;
    capture->timed = format == CaptureFormat::Trace;
    switch (format) {
    case CaptureFormat::Trace:
        // Can only fail when the caller asked for a trace by name, since Auto picks this format
        // after the same test.
        if (!hasTraceLine(content)) {
            *error = QStringLiteral("no trace line in it (a time, '>' or '<', the frame's hex bytes)");
            return false;
        }
        return readTrace(content, capture);
    case CaptureFormat::Hex: {
        // All lines go into one chunk at time 0 on Stream::Both, as hex text tells neither sender
        // nor times. Empty content under Auto ends here too: it succeeds with one chunk that has
        // no bytes.
        CaptureChunk chunk;
        if (!parseHexText(content, &chunk.bytes, error))
            return false;
        capture->chunks.append(chunk);
        return true;
    }
    default: {
        CaptureChunk chunk;
        chunk.bytes = content;
        capture->chunks.append(chunk);
        return true;
    }
    }
}
