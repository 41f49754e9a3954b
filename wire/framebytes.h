// Small facts about frames and replies that the host needs to judge and to
// fake exchanges: the attach frame and well-formed replies.
#ifndef SNPXHOST_FRAMEBYTES_H
#define SNPXHOST_FRAMEBYTES_H

#include "snpxdriver.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace Frame {
constexpr char startByte = 0x1B;            // ESC opens every SNP-X message and reply
constexpr char requestType = 'X';
constexpr int xRequestLength = 24;
constexpr int requestCodeAt = 10;           // 0 attach, 1 read, 2 write
constexpr int attachReplyLength = 24;
constexpr quint8 attachAccepted = 0x69;     // the PLC's idle state, in the attach reply's last byte
// A reply without data: 9 header bytes, 5 trailer bytes and the block check.
constexpr int ackLength = 15;
// The text message of a multi-word write carries its length in one byte: 2 * 123 + 8 = 254.
constexpr int maxRequestWords = 123;
} // namespace Frame

// The SNP-X attach request: 24 bytes, request code 0 and an empty request copy.
bool isAttachFrame(const SendFrame &frame, bool sumFraming);

// Replies the driver accepts: an attach reply (24 bytes, ESC first, 0x69
// last), the one goodReply gives an attach frame, and a read or write reply
// of the frame's replyLength (ESC first, block check last) carrying `data`
// from byte 9 on (zeros when short, cut when long).
QByteArray attachReply();
QByteArray goodReply(const SendFrame &frame, const QByteArray &data = QByteArray());

// "1B 58 00 ..."
QString hexBytes(const QByteArray &bytes);

#endif
