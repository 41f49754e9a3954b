// The values a snpx::Link takes and gives: where its line goes, what it polls,
// and how its writes, one-shot reads and figures came out. Plain values, safe to
// copy between threads and to carry in queued signals.
#ifndef SNPX_LINKTYPES_H
#define SNPX_LINKTYPES_H

#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVector>

#if defined(SNPX_LINK_BUILDING)
#  define SNPX_LINK_EXPORT Q_DECL_EXPORT
#else
#  define SNPX_LINK_EXPORT Q_DECL_IMPORT
#endif

namespace snpx {

// The PLC's memory areas, by the driver's codes: I to SC hold bits, AI to R words.
enum class Area { I = 0, Q, M, G, T, S, SA, SB, SC, AI, AQ, R };

// Consecutive elements of one area. A bit area gives one value per bit (0 or 1),
// a word area one 16-bit word per element.
struct Range {
    Area area = Area::R;
    int start = 1;   // first element, counting from 1 as the PLC's addresses do
    int count = 1;
};
inline bool operator==(const Range &a, const Range &b)
{
    return a.area == b.area && a.start == b.start && a.count == b.count;
}
inline bool operator!=(const Range &a, const Range &b) { return !(a == b); }

// "%R1:10" (ten words from %R1), "%Q3" (one bit); areas in any case. False, with
// *error saying why, for an unknown area or an address outside it.
SNPX_LINK_EXPORT bool parseRange(const QString &text, Range *range, QString *error = nullptr);
// The range as parseRange() takes it: "%R1:10", or "%R5" for one element.
SNPX_LINK_EXPORT QString rangeText(const Range &range);

// Where the link's line goes: a serial port (or pseudo-terminal), or a device
// server on the network in raw TCP or RFC 2217 mode. The character format is
// that of the PLC's serial port; RFC 2217 sets it on the server's port.
struct LineConfig {
    enum class Kind { SerialPort, RawTcp, Rfc2217 };
    Kind kind = Kind::SerialPort;
    QString device;          // SerialPort: e.g. /dev/ttyUSB0
    QString host;            // the network kinds
    quint16 port = 0;
    int baud = 19200;
    char parity = 'O';       // 'N', 'E' or 'O'
    int dataBits = 8;
    int stopBits = 1;
    // The bytes arrive at once rather than at `baud` (an unpaced simulator): a reply is
    // then not judged by when it could have left the wire. Never for a real line.
    bool unpaced = false;
};

enum class Framing { Standard, ByteSum };

// The current values of one polled range.
struct RangeValues {
    Range range;
    QVector<quint16> values;
};

// How one write ended. Every write the link accepted ends exactly once.
struct WriteResult {
    enum class End {
        Delivered,   // the PLC confirmed every request of it
        GivenUp,     // a request of it failed after its retries (code says how)
        Purged,      // dropped, unsent, when another request was given up
        NotSent,     // the link closed, or its line failed, before it went out
        Refused,     // never queued: the link is closed or the driver refused it
    };
    int id = 0;              // as write() returned it
    End end = End::NotSent;
    int code = -1;           // the driver's result code of a give-up; -1 otherwise
    QString reason;          // in words, e.g. "given up (result 41, no reply)"
    bool delivered() const { return end == End::Delivered; }
};

// How one one-shot read ended; values only when ok.
struct ReadResult {
    int id = 0;              // as readOnce() returned it
    Range range;
    bool ok = false;
    QVector<quint16> values;
    QString reason;          // why not, when not ok
};

// What the link has done since open().
struct Figures {
    quint64 readCycles = 0;      // times every block of the read plan was answered
    quint64 exchanges = 0;       // frames handed to the line
    quint64 goodReplies = 0;
    quint64 retries = 0;         // frames sent again after a failed reply
    quint64 giveUps = 0;         // requests given up after their retries
    quint64 bytesSent = 0;
    quint64 bytesReceived = 0;
    double lastCycleMs = 0;      // the last completed read cycle, end to end
    double averageCycleMs = 0;
    double lineUse = 0;          // share of the time the line carried bytes, 0..1
    double elapsedMs = 0;        // since the line opened
    QString lastError;           // the last failed exchange's outcome, or the line's error
};

} // namespace snpx

Q_DECLARE_METATYPE(snpx::Range)
Q_DECLARE_METATYPE(snpx::RangeValues)
Q_DECLARE_METATYPE(QVector<snpx::RangeValues>)
Q_DECLARE_METATYPE(snpx::WriteResult)
Q_DECLARE_METATYPE(snpx::ReadResult)
Q_DECLARE_METATYPE(snpx::Figures)

#endif
