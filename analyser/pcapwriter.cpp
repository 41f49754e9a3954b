/*
 * Lays out a classic pcap file: one global header, then for each frame a record header, a sender
 * byte and the frame's bytes. open() fixes the wall-clock time of the watch's zero, which every
 * later record adds to its frame's start, so it has to succeed before write() stores anything.
 */
#include "pcapwriter.h"

#include <QtCore/QtEndian>

#include <algorithm>

namespace {

constexpr qint64 usPerSecond = 1000000;

void appendU32(QByteArray *out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out->append(b, 4);
}

void appendU16(QByteArray *out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out->append(b, 2);
}

quint8 senderByte(Sender sender)
{
    switch (sender) {
    case Sender::Panel: return Pcap::fromPanel;
    case Sender::Plc: return Pcap::fromPlc;
    default: return Pcap::fromUnknown;
    }
}

} // namespace

QByteArray pcapGlobalHeader()
{
    QByteArray out;
    appendU32(&out, Pcap::magic);
    appendU16(&out, Pcap::versionMajor);
    appendU16(&out, Pcap::versionMinor);
    appendU32(&out, 0);   // time zone: UTC
    appendU32(&out, 0);   // timestamp accuracy
    appendU32(&out, Pcap::snapLength);
    appendU32(&out, Pcap::linkType);
    return out;
}

QByteArray pcapRecord(const WatchedFrame &frame, qint64 epochUs)
{
    // The seconds field is unsigned, so a time before 1970 becomes 0. A time of 2500000 us is
    // split into 2 s and 500000 us.
    const qint64 at = std::max<qint64>(0, epochUs + frame.startUs);
    const QByteArray &bytes = frame.frame.bytes;
    // The added one is the sender byte: a 10-byte frame gives length 11. At the cap, 65534 bytes
    // of the frame remain.
    const quint32 length = static_cast<quint32>(std::min<qint64>(bytes.size() + 1, Pcap::snapLength));
    QByteArray out;
    appendU32(&out, static_cast<quint32>(at / usPerSecond));
    appendU32(&out, static_cast<quint32>(at % usPerSecond));
    appendU32(&out, length);
    appendU32(&out, length);
    out.append(static_cast<char>(senderByte(frame.sender)));
    out.append(bytes.left(static_cast<int>(length) - 1));
    return out;
}

bool PcapWriter::open(const QString &path, qint64 epoch, QString *error)
{
    close();
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write capture '%1': %2").arg(path, file.errorString());
        return false;
    }
    epochUs = epoch;
    const QByteArray header = pcapGlobalHeader();
    if (file.write(header) != header.size()) {
        *error = QStringLiteral("cannot write capture '%1': %2").arg(path, file.errorString());
        // Leaves isOpen() false, so that write() cannot append records to a file without a whole
        // header.
        close();
        return false;
    }
    file.flush();
    return true;
}

bool PcapWriter::write(const WatchedFrame &frame)
{
    // True here means that nothing failed, not that a record was written.
    if (!file.isOpen() || frame.noReply)
        return true;
    const QByteArray record = pcapRecord(frame, epochUs);
    const bool ok = file.write(record) == record.size();
    file.flush();   // a watch ends by a signal; what was seen must be on disk
    return ok;
}

void PcapWriter::close()
{
    if (file.isOpen())
        file.close();
}
