// Reply collection on a line whose adapter hears its own request (two-wire
// RS-485): the request's bytes come back first and are taken back, then the
// reply is collected. An echo that is not exactly the request means the bus
// carried something else (a collision, noise, a missing termination): what
// follows is no reply to trust.
#ifndef SNPXLINE_ECHOTAKEBACK_H
#define SNPXLINE_ECHOTAKEBACK_H

#include "line.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

enum class EchoVerdict { Same, Missing, Short, Differs };

// How `heard` compares with the request `sent`; `heard` holds at most sent's length.
EchoVerdict judgeEcho(const QByteArray &sent, const QByteArray &heard);

// "missing", "short: 3 of 8 bytes", "differs from byte 5"; empty when the same.
QString echoFault(const QByteArray &sent, const QByteArray &heard);

struct EchoedReply {
    QByteArray echo;        // what came in the request's place (at most its length)
    EchoVerdict verdict = EchoVerdict::Missing;
    QByteArray reply;       // collected only after an echo that is the same
    int echoEndMs = -1;     // when the echo was in, ms after the call; -1 never
    int firstByteMs = -1;   // when the reply's first byte came, ms after the call; -1 none
};

// Takes back the echo of `sent`, then collects the reply as Line::collect()
// does, each within timeoutMs. Reply bytes that came with the echo's last
// ones belong to the reply.
EchoedReply collectAfterEcho(Line &line, const QByteArray &sent, int replyLength, int timeoutMs);

#endif
