// The PLC end's own view of the line: block check, segment selectors and reply messages.
#ifndef SNPXSIM_SIMWIRE_H
#define SNPXSIM_SIMWIRE_H

#include <QtCore/QByteArray>

namespace SimWire {

constexpr char esc = 0x1B;
constexpr char etb = 0x17;
constexpr int xRequestLength = 24;
constexpr int ackLength = 15;
constexpr int attachReplyLength = 24;
constexpr int replyDataOffset = 9;
constexpr quint8 attachAccepted = 0x69;
constexpr int maxTextWords = 123;    // the text message length travels in one byte: 2 * 123 + 8 = 254
constexpr int sumHeaderLength = 21;  // byte-sum frame up to its data

// Byte positions in an X-request.
namespace XAt {
constexpr int type = 1;              // 'X'
constexpr int code = 10;             // RequestCode
constexpr int selector = 11;         // segment selector
constexpr int offset = 12;           // element offset, low byte first
constexpr int count = 14;            // element count, low byte first
constexpr int inlineData = 16;       // the value of a one-element write
constexpr int etb = 18;
constexpr int nextType = 19;         // 'T' when a text message follows
constexpr int nextLength = 20;       // its length, low byte first
constexpr int check = 23;            // block check of the 23 bytes before it
} // namespace XAt
constexpr char requestType = 'X';
constexpr char textType = 'T';
// A text message around its data: ESC and type before, ETB, four zeros and the block check after.
constexpr int textHeaderLength = 2;
constexpr int textOverhead = 8;

enum RequestCode { CodeAttach = 0x00, CodeRead = 0x01, CodeWrite = 0x02 };

// How the PLC end finds a byte-sum frame in its input. The start is told
// implausible as soon as the bytes that show it are in (a direction other
// than read or write, a read not 22 bytes long, a memory type code of no
// area), so garbage costs one byte at a time; Unknown until the header is in.
enum class SumStart { Plausible, Implausible, Unknown };
SumStart sumFrameStart(const char *bytes, int size);
// The whole frame's length from its sumHeaderLength bytes: the length byte
// wraps above 255, the count says how much data must at least follow.
int sumFrameLength(const char *header);

// XOR each byte in, then rotate left by one bit.
quint8 blockCheck(const char *bytes, int count);
quint8 byteSum(const char *bytes, int count);

// Memory type for a selector, -1 when the selector is not of that kind.
int byteReadMemType(quint8 selector);   // bit memory read by bytes
int bitWriteMemType(quint8 selector);   // bit memory written one bit at a time
int wordMemType(quint8 selector);       // word memory, read and written by words

// ESC, status, the data, trailer, block check: 15 + data size bytes.
QByteArray dataReply(const QByteArray &data);
inline QByteArray ackReply() { return dataReply(QByteArray()); }
QByteArray attachReply();

} // namespace SimWire

#endif
