// Small facts about frames and replies that the host needs to judge and to
// fake exchanges: the attach frame and well-formed replies.
#ifndef SNPXHOST_FRAMEBYTES_H
#define SNPXHOST_FRAMEBYTES_H

#include "snpxdriver.h"
#include "wirelayout.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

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
