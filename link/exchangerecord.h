// One request/reply exchange as the host saw it: what went out, what came
// back, when, and how it ended. The session fills one per frame; the trace,
// the figures and the value table's cycle count read nothing else.
#ifndef SNPXHOST_EXCHANGERECORD_H
#define SNPXHOST_EXCHANGERECORD_H

#include "snpxdriver.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// How an exchange ended, in the host's words; the driver's result code
// stands beside it in the record.
enum class ExchangeOutcome {
    NotSent,          // the line refused the frame
    NoReply,          // nothing came back
    BadReply,         // a reply of the expected length that the driver refused
    WrongLength,      // a reply of another length than the frame expects
    AttachRejected,   // a reply of the attach reply's length that does not accept the attach
    Good,
    Abandoned,        // the run stopped while the frame was on the line; the driver never saw it
    BadEcho,          // the adapter heard something else than the request: the bus is damaged
};

struct ExchangeRecord {
    QByteArray sent;          // the frame's bytes as handed to the line (NotSent: they did not all leave)
    QByteArray received;
    PlcVar var;               // the request copy of the frame
    bool attach = false;
    int replyLength = -1;     // what the frame expects; -1 any length
    int replyDataOffset = 0;  // where a read reply's data start, and how many bytes
    int replyDataLength = 0;
    // Stale bytes thrown away before the frame went out (a late reply, or bytes
    // beyond the last reply): their count, the first of them, and the quiet wait.
    qint64 discarded = 0;
    QByteArray discardedBytes;
    double quietWaitMs = -1;  // -1: no quiet wait before this frame
    bool babbling = false;    // the wait ended at its limit with bytes still coming
    // Bytes that began before the request could have left the wire: a late reply
    // to something else, discarded (the driver saw no reply).
    QByteArray early;
    int extra = 0;            // bytes that followed a reply of the expected length (then handed on with it)
    // A line that hears itself (--echo): what came back in the request's place, and
    // what was wrong with it (empty when it was the request). After a bad echo the
    // driver is handed no reply.
    QByteArray echo;
    QString echoFault;
    // Times in ms on the session's clock; replyStartMs is -1 when nothing came.
    double sendStartMs = 0;
    double sendEndMs = 0;
    double replyStartMs = -1;
    double replyEndMs = 0;
    ExchangeOutcome outcome = ExchangeOutcome::NotSent;
    int result = -1;          // result code of the record DataCom returned; -1 none
    bool completed = false;   // a good reply that finished its request (the last frame of a write)
    QString error;            // why the frame was not sent
};

bool isGoodResult(int code);

// A request given up: a failure code the driver reports once the retries are spent.
bool isGiveUpResult(int code);

// The outcome of an exchange from what the line did and what the driver said. The
// driver reports every failed attach as rejected; what came back tells silence, a
// reply of the wrong length and a real refusal apart.
// A bad echo (`badEcho`) outweighs the rest: nothing was taken as the reply.
ExchangeOutcome judgeExchange(bool sent, const QByteArray &received, int replyLength, int result, bool badEcho = false);

// "not sent", "no reply", "bad reply", "wrong length", "attach rejected", "good", "abandoned", "bad echo".
QString outcomeName(ExchangeOutcome outcome);
constexpr int exchangeOutcomeCount = 8;

#endif
