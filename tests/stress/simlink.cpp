/*
 * Plays one request and reply between the driver and a simulated PLC without a real line. Each
 * exchange takes a frame from the driver, feeds it to the simulator, spoils the answer with a
 * forced or seeded fault, and hands what is left to DataCom. The result code and the write queue's
 * length before and after then feed the running totals.
 */
#include "simlink.h"

namespace {

constexpr int kXRequestCodeByte = 10;  // attach 0, read 1, write 2
constexpr int kXRequestSize = 24;

bool isAttachRequest(const QByteArray &bytes)
{
    // The size test comes first, so the two indexed reads stay in range.
    return bytes.size() == kXRequestSize && bytes[1] == 'X' && bytes[kXRequestCodeByte] == 0;
}

// The host's view of a reply the PLC sends with `kind` applied to it.
QByteArray arrived(const QByteArray &reply, FaultInjector::Kind kind)
{
    // A dropped reply never comes; a delayed one comes after the host gave up waiting
    // and flushed its input before the next request.
    return kind == FaultInjector::Drop || kind == FaultInjector::Delay ? QByteArray() : reply;
}

// Needs a non-empty reply, since it indexes the last byte. Drop and Delay pass through unchanged
// here; arrived() then empties the reply.
QByteArray forcedFault(QByteArray reply, FaultInjector::Kind kind)
{
    switch (kind) {
    // XOR with a non-zero mask always changes the byte: 0x00 becomes 0x5A.
    case FaultInjector::Corrupt: reply[reply.size() - 1] = char(reply.at(reply.size() - 1) ^ 0x5A); break;
    case FaultInjector::Truncate: reply.chop(1); break;
    case FaultInjector::Append: reply.append('\0'); break;
    case FaultInjector::RejectAttach: reply[reply.size() - 1] = 0; break;
    default: break;
    }
    return reply;
}

} // namespace

void openLink(ComInfo &info, int blockSize)
{
    info = ComInfo{};
    info.blockSize = blockSize;
    info.retryLimit = 2;
    info.defaultStation = 1;
    info.localDevice = 0;
    info.writeMode = 2;
    SetComInfo(&info);
}

const char *SimLink::faultName(int kind)
{
    static const char *const names[] = {"none", "drop", "corrupt", "truncate", "append", "delay", "reject-attach"};
    return kind >= 0 && kind < 7 ? names[kind] : "?";
}

bool SimLink::exchange(Exchange *out)
{
    SendFrame *frame = ComCommunication();
    if (!frame)
        return false;
    Exchange e;
    const QByteArray request = frame->bytes.left(frame->sendLength);
    e.attach = isAttachRequest(request);
    e.write = !e.attach && frame->var.direction == 1;
    // Read before DataCom handles the reply, so it describes this frame: with cycleLimit 3,
    // cycleCount 2 gives true and 1 gives false.
    e.lastFrame = info.cycleCount + 1 >= info.cycleLimit;

    const QVector<SimReply> replies = simulator.feed(request);
    QByteArray reply = replies.isEmpty() ? QByteArray() : replies.last().bytes;
    if (!reply.isEmpty()) {
        if (forced != FaultInjector::None) {
            e.fault = forced;
            // A forced fault is used up only by a real reply; if the simulator stays silent, it
            // waits for a later exchange.
            forced = FaultInjector::None;
            reply = forcedFault(reply, e.fault);
        } else {
            SimReply faulted{reply, false};
            e.fault = injector.apply(&faulted, e.attach);
            reply = faulted.bytes;
        }
        reply = arrived(reply, e.fault);
    }

    // The null call serves here to read the queue's length.
    const int writesBefore = AddListWriteVar(nullptr, 0);
    e.result = DataCom(&reply, reply.size())->result;
    const int writesAfter = AddListWriteVar(nullptr, 0);

    ++totals.exchanges;
    ++totals.faults[size_t(e.fault)];
    if (e.attach && e.result == ResultGood)
        ++totals.attaches;
    if (!e.attach && e.givenUp()) {
        ++totals.giveUps;
        // The write in hand is not counted as purged: 5 before and 0 after a failed write gives 4.
        totals.writesPurged += quint64(writesBefore - writesAfter - (e.write ? 1 : 0));
    }
    // A write split over several frames counts once, at its last frame.
    if (e.write && e.lastFrame && (e.result == ResultGood || e.result == ResultRemoteFirstGood))
        ++totals.writesDelivered;
    if (out)
        *out = e;
    return true;
}
