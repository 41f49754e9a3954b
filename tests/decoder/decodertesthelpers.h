// Requests made by the driver's own builders, and short ways to run them through the decoder.
#ifndef DECODERTESTHELPERS_H
#define DECODERTESTHELPERS_H

#include "frames.h"
#include "linedecoder.h"
#include "sumframe.h"
#include "testbytes.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

using namespace FrameDecode;

// The ids and parameters that byte-sum frames carry, each its own value so that a field
// read from another's place shows.
namespace SumIds {
constexpr int hostId0 = 0x21, deviceNo = 0x32, station = 0x43;
constexpr int param1 = 0x11223344, param2 = 0x55667788;
} // namespace SumIds

// A request as the host gives it, with those ids.
inline PlcVar plcVar(int memType, int address, int count, int direction = 0, const QByteArray &data = QByteArray())
{
    PlcVar v = makeRequest(memType, address, count, direction, data);
    v.hostId0 = SumIds::hostId0;
    v.deviceNo = SumIds::deviceNo;
    v.station = SumIds::station;
    v.param1 = SumIds::param1;
    v.param2 = SumIds::param2;
    return v;
}

// The bytes of every frame the builders give, one after the other.
inline QByteArray frameBytes(const FrameList &frames)
{
    QByteArray bytes;
    for (const SendFrame &f : frames)
        bytes += f.bytes;
    return bytes;
}

inline QByteArray wordsLowFirst(std::initializer_list<quint16> words)
{
    QByteArray out;
    for (quint16 w : words)
        out.append(char(w & 0xFF)).append(char(w >> 8));
    return out;
}

inline QByteArray flipped(QByteArray bytes, int at, char mask = 0x10)
{
    bytes[at] = char(bytes[at] ^ mask);
    return bytes;
}

inline QByteArray withByte(QByteArray bytes, int at, char value)
{
    bytes[at] = value;
    return bytes;
}

// A frame whose block check is recomputed after a change.
inline QByteArray rechecked(QByteArray bytes)
{
    bytes[bytes.size() - 1] = char(computeBcc(bytes.constData(), bytes.size() - 1));
    return bytes;
}

inline QByteArray withBadLast(const QByteArray &bytes) { return flipped(bytes, bytes.size() - 1); }

// Feeds the whole of `bytes` to one stream and ends it.
inline QVector<DecodedFrame> decodeAll(LineDecoder &line, Stream stream, const QByteArray &bytes)
{
    QVector<DecodedFrame> frames = line.feed(stream, bytes, 0);
    frames += line.flush(stream);
    return frames;
}

inline QVector<DecodedFrame> decodeAll(Stream stream, const QByteArray &bytes,
                                       RequestFraming framing = RequestFraming::Either)
{
    LineDecoder line(framing);
    return decodeAll(line, stream, bytes);
}

// The frames' labels, joined by " | ".
inline std::string labels(const QVector<DecodedFrame> &frames)
{
    QStringList out;
    for (const DecodedFrame &f : frames)
        out << frameLabel(f);
    return out.join(QLatin1String(" | ")).toStdString();
}

inline std::string label(const DecodedFrame &frame) { return frameLabel(frame).toStdString(); }

#endif
