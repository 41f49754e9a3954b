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
constexpr int maxTextWords = 123;    // the text message length travels in one byte
constexpr int sumHeaderLength = 21;  // byte-sum frame up to its data

enum RequestCode { CodeAttach = 0x00, CodeRead = 0x01, CodeWrite = 0x02 };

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
