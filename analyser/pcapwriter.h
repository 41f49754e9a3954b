// A capture file for packet analysers: one record per frame on a user link type, each
// record a one-byte sender header followed by the frame's bytes as they came.
#ifndef SNPXHOST_PCAPWRITER_H
#define SNPXHOST_PCAPWRITER_H

#include "watchedframe.h"

#include <QtCore/QFile>
#include <QtCore/QString>

namespace Pcap {
constexpr quint32 magic = 0xA1B2C3D4;     // microsecond timestamps, in the writer's byte order
constexpr quint16 versionMajor = 2;
constexpr quint16 versionMinor = 4;
constexpr quint32 snapLength = 65535;
constexpr quint32 linkType = 147;         // the first user link type (USER0)
constexpr int globalHeaderSize = 24;
constexpr int recordHeaderSize = 16;
// The header byte before each frame: who sent it.
constexpr quint8 fromPanel = 0;
constexpr quint8 fromPlc = 1;
constexpr quint8 fromUnknown = 2;
} // namespace Pcap

class PcapWriter {
public:
    // `epochUs`: the wall-clock time, in microseconds since 1970, of the watch's time 0.
    bool open(const QString &path, qint64 epochUs, QString *error);
    // Writes one frame (no-reply notices are not frames and are skipped).
    bool write(const WatchedFrame &frame);
    void close();
    bool isOpen() const { return file.isOpen(); }

private:
    QFile file;
    qint64 epochUs = 0;
};

// The record of one frame, header included: what write() appends.
QByteArray pcapRecord(const WatchedFrame &frame, qint64 epochUs);
QByteArray pcapGlobalHeader();

#endif
