// The analyser's capture files, read and written through libpcap: one record per frame on the
// user link type 147 (USER0), each a one-byte sender header followed by the frame's bytes as
// they came. Reads pcap in either byte order and pcapng (Wireshark's default).
#ifndef SNPXHOST_CAPTUREFILE_H
#define SNPXHOST_CAPTUREFILE_H

#include "watchedframe.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVector>

namespace Pcap {
constexpr int snapLength = 65535;
constexpr int linkType = 147;            // the first user link type (USER0)
// The header byte before each frame: who sent it.
constexpr quint8 fromPanel = 0;
constexpr quint8 fromPlc = 1;
constexpr quint8 fromUnknown = 2;
} // namespace Pcap

struct CaptureRecord {
    qint64 timeUs = 0;       // microseconds since 1970
    quint8 sender = Pcap::fromUnknown;
    QByteArray bytes;        // the frame, without the header byte
};

enum class CaptureRead {
    NotCapture,   // libpcap knows no capture format in it: *error says why
    Bad,          // a capture, but not the analyser's (another link type)
    Read,         // *records holds every whole record; *error is non-empty when the file ends inside one
};

CaptureRead readCaptureRecords(const QByteArray &content, QVector<CaptureRecord> *records, QString *error);

struct pcap;
struct pcap_dumper;

class CaptureWriter {
public:
    CaptureWriter() = default;
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter &) = delete;
    CaptureWriter &operator=(const CaptureWriter &) = delete;

    // `epochUs`: the wall-clock time, in microseconds since 1970, of the watch's time 0.
    bool open(const QString &path, qint64 epochUs, QString *error);
    // Writes one frame (no-reply notices are not frames and are skipped) and puts it on disk:
    // a watch ends by a signal. False once writing has failed; error() says why.
    bool write(const WatchedFrame &frame);
    // False when what was written could not all reach the file.
    bool close();
    bool isOpen() const { return dumper != nullptr; }
    QString error() const { return failure; }

private:
    bool fail(const QString &why);

    struct pcap *dead = nullptr;
    struct pcap_dumper *dumper = nullptr;
    QString path;
    QString failure;
    qint64 epochUs = 0;
};

#endif
