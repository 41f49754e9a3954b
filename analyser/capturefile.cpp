/*
 * Moves frames between memory and capture files through libpcap. Reading is a single pass that
 * turns content already in memory into records and keeps no state. Writing is done by an object
 * with a life: open() makes the libpcap handles, write() adds and flushes one record per frame,
 * and close() releases the handles. The first write failure is remembered and turns later writes
 * into no-ops, until the next open() clears it.
 */
#include "capturefile.h"

#include "streamflush.h"

#include <QtCore/QFile>

#include <pcap/pcap.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr qint64 usPerSecond = 1000000;

quint8 senderByte(Sender sender)
{
    switch (sender) {
    case Sender::Panel: return Pcap::fromPanel;
    case Sender::Plc: return Pcap::fromPlc;
    default: return Pcap::fromUnknown;
    }
}

// Reads errno, so it has to be called straight after the call that failed, before another one can
// change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

CaptureRead readCaptureRecords(const QByteArray &content, QVector<CaptureRecord> *records, QString *error)
{
    records->clear();
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    // libpcap reads from a stream: the content, already in memory (standard input included).
    std::FILE *stream = content.isEmpty() ? nullptr
                                          : fmemopen(const_cast<char *>(content.constData()),
                                                     static_cast<size_t>(content.size()), "rb");
    if (!stream) {
        *error = content.isEmpty() ? QStringLiteral("it is empty") : systemError();
        return CaptureRead::NotCapture;
    }
    // On failure libpcap leaves the stream to its caller.
    pcap_t *capture = pcap_fopen_offline_with_tstamp_precision(stream, PCAP_TSTAMP_PRECISION_MICRO, errbuf);
    if (!capture) {
        std::fclose(stream);
        *error = QString::fromLocal8Bit(errbuf);
        return CaptureRead::NotCapture;
    }
    const int link = pcap_datalink(capture);
    if (link != Pcap::linkType) {
        const char *name = pcap_datalink_val_to_name(link);
        *error = QStringLiteral("a capture of link type %1 (%2), not the analyser's %3 (USER0)")
                     .arg(link).arg(QLatin1String(name ? name : "unknown")).arg(Pcap::linkType);
        pcap_close(capture);
        return CaptureRead::Bad;
    }
    // From here the result is Read, and a non-empty *error then means that the records stop early.
    // Those already appended are kept.
    error->clear();
    for (;;) {
        struct pcap_pkthdr *header = nullptr;
        const u_char *data = nullptr;
        const int got = pcap_next_ex(capture, &header, &data);
        if (got == PCAP_ERROR_BREAK)
            break;   // the end of the file
        if (got != 1) {
            *error = QString::fromLocal8Bit(pcap_geterr(capture));
            break;
        }
        if (header->caplen < 1)
            continue;   // not even the sender: nothing of a frame
        // libpcap's header and data are only good until the next pcap_next_ex, so the bytes are
        // copied. A caplen of 9 gives the sender byte and a frame of 8 bytes.
        CaptureRecord record;
        record.timeUs = qint64(header->ts.tv_sec) * usPerSecond + qint64(header->ts.tv_usec);
        // A sender byte above 2, say 7, is taken as fromUnknown, so callers meet no value outside
        // the three constants.
        record.sender = data[0] <= Pcap::fromUnknown ? data[0] : Pcap::fromUnknown;
        record.bytes = QByteArray(reinterpret_cast<const char *>(data) + 1, static_cast<int>(header->caplen - 1));
        records->append(record);
    }
    pcap_close(capture);
    return CaptureRead::Read;
}

// The result of close() is lost here: a caller who needs to know whether the last flush worked
// calls close() itself first.
CaptureWriter::~CaptureWriter() { close(); }

bool CaptureWriter::open(const QString &name, qint64 epoch, QString *error)
{
    close();
    path = name;
    failure.clear();
    dead = pcap_open_dead_with_tstamp_precision(Pcap::linkType, Pcap::snapLength, PCAP_TSTAMP_PRECISION_MICRO);
    if (dead)
        dumper = pcap_dump_open(dead, QFile::encodeName(name).constData());
    if (!dumper) {
        *error = QStringLiteral("cannot write capture '%1': %2")
                     .arg(name, dead ? QString::fromLocal8Bit(pcap_geterr(dead)) : QStringLiteral("out of memory"));
        close();
        return false;
    }
    epochUs = epoch;
    return true;
}

// Keeps the first reason, since later ones tend to follow from it, and returns false so that
// write() can return its result directly.
bool CaptureWriter::fail(const QString &why)
{
    if (failure.isEmpty())
        failure = QStringLiteral("cannot write capture '%1': %2").arg(path, why);
    return false;
}

// With no file open and no failure this returns true and does nothing, so callers need not ask
// whether a capture was wanted. After a failure it returns false without touching the file again.
bool CaptureWriter::write(const WatchedFrame &frame)
{
    if (!dumper || !failure.isEmpty())
        return failure.isEmpty();
    if (frame.noReply)
        return true;
    // Held at 0 or above, because a negative time would give a negative remainder for tv_usec.
    // 12500000 us becomes 12 s and 500000 us.
    const qint64 at = std::max<qint64>(0, epochUs + frame.startUs);
    const QByteArray &bytes = frame.frame.bytes;
    // The limit counts the sender byte, so at most 65534 bytes of a frame go into its record.
    const int length = std::min(bytes.size() + 1, Pcap::snapLength);
    QByteArray record;
    record.reserve(length);
    record.append(static_cast<char>(senderByte(frame.sender)));
    record.append(bytes.left(length - 1));
    struct pcap_pkthdr header {};
    header.ts.tv_sec = static_cast<decltype(header.ts.tv_sec)>(at / usPerSecond);
    header.ts.tv_usec = static_cast<decltype(header.ts.tv_usec)>(at % usPerSecond);
    header.caplen = static_cast<bpf_u_int32>(length);
    header.len = static_cast<bpf_u_int32>(length);
    pcap_dump(reinterpret_cast<u_char *>(dumper), &header, reinterpret_cast<const u_char *>(record.constData()));
    // A watch ends by a signal: what was seen must be on disk.
    const QString why = flushFailure(pcap_dump_file(dumper));
    return why.isEmpty() || fail(why);
}

// May be called repeatedly: the handles are nulled once closed, and `failure` stays, so a second
// call gives the same answer and error() still works. The last flush has to come before
// pcap_dump_close, which reports no failure.
bool CaptureWriter::close()
{
    if (dumper) {
        const QString why = failure.isEmpty() ? flushFailure(pcap_dump_file(dumper)) : QString();
        if (!why.isEmpty())
            fail(why);
        pcap_dump_close(dumper);
        dumper = nullptr;
    }
    if (dead) {
        pcap_close(dead);
        dead = nullptr;
    }
    return failure.isEmpty();
}
