// The PLC end's own view of the line: block check, segment selectors and reply messages,
// with the frames' names of wirelayout.h.
#ifndef SNPXSIM_SIMWIRE_H
#define SNPXSIM_SIMWIRE_H

#include "wirelayout.h"

#include <QtCore/QByteArray>

namespace SimWire {

// How the PLC end finds a byte-sum frame in its input. The start is told
// implausible as soon as the bytes that show it are in (a direction other
// than read or write, a read not 22 bytes long, a memory type code of no
// area), so garbage costs one byte at a time; Unknown until the header is in.
enum class SumStart { Plausible, Implausible, Unknown };
SumStart sumFrameStart(const char *bytes, int size);
// The whole frame's length from its sumframe::kHeaderSize bytes: the length byte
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
