// Where everything sits in the frames of both framings: start bytes, sizes
// and field positions, named once. The driver builds and judges frames with
// these names; the decoder and the simulator read frames with the same ones.
#ifndef SNPX_SNPX_WIRELAYOUT_H
#define SNPX_SNPX_WIRELAYOUT_H

#include <QtCore/QtGlobal>

// What an X-request asks for, in its byte 10.
enum class SnpxRequestCode : quint8 { Attach = 0x00, Read = 0x01, Write = 0x02 };

namespace snpx {

constexpr char kEsc = 0x1B;             // opens every SNP-X message and reply
constexpr char kEtb = 0x17;             // ends a message's fields
constexpr char kTypeX = 'X';            // an X-request
constexpr char kTypeT = 'T';            // a text-buffer message
constexpr char kTypeReply = 'R';        // what a PLC puts after ESC in its replies

// The X-request: 24 bytes, two-byte numbers low byte first.
constexpr int kXRequestSize = 24;
namespace XAt {
constexpr int kType = 1;                // kTypeX
constexpr int kCode = 10;               // attach, read or write
constexpr int kSelector = 11;           // the memory's segment selector
constexpr int kOffset = 12;             // bit number, word index or byte offset
constexpr int kCount = 14;              // elements, or bytes of bit memory
constexpr int kInlineData = 16;         // the value of a one-element write, two bytes
constexpr int kEtb = 18;
constexpr int kNextType = 19;           // kTypeT when a text-buffer message follows
constexpr int kNextLength = 20;         // its length, low byte first
constexpr int kCheck = 23;              // block check of the bytes before it
} // namespace XAt

// The text-buffer message: ESC 'T', the data, ETB, four zeros, block check.
constexpr int kTextHeaderSize = 2;
constexpr int kTextBufferOverhead = 8;
// Byte 20 alone carries the text-buffer length: 2 * 123 + 8 = 254 is the most it holds.
constexpr int kMaxWordsPerWrite = 123;
// Bytes 12-13 carry the offset: a bit number, a word index or a byte offset.
constexpr int kMaxOffset = 0xFFFF;

// Replies, whatever framing built the request: ESC first, read data from
// byte 9, five more bytes, block check last.
constexpr int kReplyDataOffset = 9;
constexpr int kReplyOverhead = 15;      // length of a reply without data
constexpr int kReplyTrailerEtbFromEnd = 6;
constexpr int kAttachReplySize = 24;
constexpr int kAttachReplyEtbAt = 18;
constexpr char kAttachReplyLast = 0x69; // the PLC's idle state: attach accepted
// Read lengths travel in a 16-bit field.
constexpr int kMaxReadCount = 0xFFFF;

} // namespace snpx

// The byte-sum framing: a length byte and the request's fields, big-endian,
// the data of a write, then the 8-bit sum of every byte before it.
namespace sumframe {
constexpr int kLengthAt = 0;            // the frame's length modulo 256
constexpr int kHostIdAt = 1;
constexpr int kDirectionAt = 2;         // 0 read, 1 write
constexpr int kDeviceAt = 3;
constexpr int kStationAt = 4;
constexpr int kMemTypeAt = 5;           // two bytes
constexpr int kAddressAt = 7;           // four bytes
constexpr int kCountAt = 11;            // two bytes
constexpr int kParam1At = 13;           // four bytes
constexpr int kParam2At = 17;           // four bytes
constexpr int kHeaderSize = 21;
constexpr int kReadFrameSize = 22;
constexpr int kLengthWrap = 256;
} // namespace sumframe

#endif
