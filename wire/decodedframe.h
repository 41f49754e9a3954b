// One frame as the line analyser sees it: what it asks or answers in the host's terms, what
// is wrong with it, and where it lay in its stream. Labels are the short text of traces and logs.
#ifndef SNPXSIM_DECODEDFRAME_H
#define SNPXSIM_DECODEDFRAME_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace FrameDecode {

// What a stream carries: the panel's requests, the PLC's replies, or both on one receiver.
enum class Stream { Requests, Replies, Both };

// How a request is framed; replies look the same in both framings.
enum class Framing { Snpx, Sum };

enum class FrameKind {
    None,          // no frame (an empty context slot)
    Garbage,       // bytes that start no frame, skipped
    Attach,        // X-request, code 0
    Read,          // X-request or byte-sum frame
    Write,         // X-request (bit, one word, or the announcement of a text message) or byte-sum frame
    UnknownRequest,// X-request with a request code or segment selector of no area
    WriteData,     // text-buffer message: the words of a multi-word write
    AttachReply,
    ReadReply,
    WriteAck,
    UnknownReply,  // a reply that no request calls for
};

// What is wrong with a frame; several may hold at once.
enum Problem : unsigned {
    BadCheck = 1u << 0,       // block check, or byte sum, does not match
    WrongLength = 1u << 1,    // not the length its request implies (cut short or too long)
    BadStart = 1u << 2,       // a reply whose first byte is not ESC
    NoEndOfBlock = 1u << 3,   // ETB missing where the layout puts it
    Malformed = 1u << 4,      // fields a PLC would not serve (e.g. a bit write of 5 bits)
    Unannounced = 1u << 5,    // a text message that no X-request announced
    Rejected = 1u << 6,       // an attach reply that does not accept
    NoRequest = 1u << 7,      // a reply while no request waits for one
};

enum class CheckState { Good, Bad, Absent };   // Absent: the frame has no such check

struct DecodedFrame {
    FrameKind kind = FrameKind::None;
    Framing framing = Framing::Snpx;
    Stream stream = Stream::Requests;   // where it was read
    // In the host's terms: the area, its first element counting from 1, and the number of
    // elements (bits of bit memory, words of word memory). A reply carries those of its request.
    int memType = -1;
    qint64 address = 0;
    int count = 0;
    // Written words (two bytes each, low first) or bits (one byte each, 1 on, 0 off), or the
    // data of a read reply as it came (words, or bytes of eight bits least significant first).
    QByteArray data;
    QByteArray bytes;       // the frame as it came
    // The raw fields of a request: code, selector (SNP-X), offset and length in wire units.
    int requestCode = -1;
    int selector = -1;
    qint64 wireOffset = 0;
    int wireLength = 0;
    // Byte-sum frames only.
    int hostId0 = 0, deviceNo = 0, station = 0;
    quint32 param1 = 0, param2 = 0;
    // For requests, what they call for: the reply's length and data bytes (-1: no reply), and
    // the length of the text message a multi-word write announces (0: none).
    int replyLength = -1;
    int replyDataLength = 0;
    int textLength = 0;
    // The checks: the length this frame should have (-1 unknown) and the problems found.
    int expectedLength = -1;
    CheckState check = CheckState::Absent;
    unsigned problems = 0;
    // Position in its stream: offsets of the first and last byte, and the times of the chunks
    // that brought them (the caller's clock and unit).
    qint64 firstOffset = 0, lastOffset = 0;
    qint64 firstTime = 0, lastTime = 0;

    bool isRequest() const;
    bool isReply() const;
    bool has(Problem p) const { return (problems & p) != 0; }
    // Whole and with its checks good: what it says can be trusted.
    bool isClean() const { return !has(BadCheck) && !has(NoEndOfBlock) && !has(WrongLength); }
};

// "read %R1:8", "write %M5 = 1", "write %R11:3 (data)", "reply read %R1:8, 8 words", "ack",
// "garbage, 3 bytes"; problems follow a colon: "reply read %R1:8: wrong length (31 expected)".
QString frameLabel(const DecodedFrame &frame);
// "attach", "read", "write-data", "reply-read", ...: a stable name for machine-readable output.
QString kindName(FrameKind kind);
// "bad block check, wrong length (35 expected)"; empty when there is none.
QString problemText(const DecodedFrame &frame);

} // namespace FrameDecode

#endif
