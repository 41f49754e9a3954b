/*
 * Turns received bytes into replies: feed appends to a buffer, the scanner for the chosen framing
 * cuts out one frame at a time, a handler checks it and touches the memory, and emitReply applies
 * faults and queues the answer. An incomplete frame stays buffered for the next call. A multi-word
 * SNP-X write takes two frames, an announcement and a text message, joined by the text fields.
 * Those fields, the buffer, the counters and the last faulted request share one mutex, which the
 * public calls using them take and the private methods expect to be held.
 */
#include "plcsimulator.h"

#include "simwire.h"

#include <QtCore/QMutexLocker>

#include <climits>

// Reads and writes that reach past the end of an area touch only the part inside it: the
// outside reads as zeros (so the reply keeps the length the host expects) and writes to it are
// dropped.

namespace {

// QByteArray holds char, which may be signed; without the cast a byte of 0x80 or more would turn
// negative and spoil the shifts and comparisons below.
quint8 at(const QByteArray &bytes, int i) { return static_cast<quint8>(bytes[i]); }
int le16(const QByteArray &bytes, int i) { return at(bytes, i) | (at(bytes, i + 1) << 8); }
int be16(const QByteArray &bytes, int i) { return (at(bytes, i) << 8) | at(bytes, i + 1); }
quint32 be32(const QByteArray &bytes, int i)
{
    return (quint32(at(bytes, i)) << 24) | (quint32(at(bytes, i + 1)) << 16)
           | (quint32(at(bytes, i + 2)) << 8) | quint32(at(bytes, i + 3));
}
// Addresses beyond int's range are far outside every area; keep them outside.
int clampIndex(quint64 index) { return index > quint64(INT_MAX) ? INT_MAX : int(index); }

bool isBitMem(int memType) { return memType >= 0 && memType <= 8; }

} // namespace

PlcSimulator::PlcSimulator(const SimOptions &opts) : options(opts)
{
    faults.reset(options.faults, options.seed);
}

// Takes no lock, since PlcMemory locks itself. Lock order is the simulator's mutex first, then the
// memory's, and the memory never calls back.
PlcMemory &PlcSimulator::memory() { return mem; }

void PlcSimulator::setOptions(const SimOptions &opts)
{
    QMutexLocker lock(&mutex);
    // Bytes collected under one framing cannot be continued under the other. The announced text
    // message, the resend memory and the counters survive a change of options.
    if (opts.sumFraming != options.sumFraming)
        buffer.clear();
    options = opts;
    faults.reset(options.faults, options.seed);
}

void PlcSimulator::resetInput()
{
    // Only the partial frame goes: an armed text message and the resend memory survive the
    // silence before a retry.
    QMutexLocker lock(&mutex);
    buffer.clear();
}

QByteArray PlcSimulator::echoOf(const QByteArray &received)
{
    QMutexLocker lock(&mutex);
    if (!options.echo)
        return QByteArray();
    QByteArray echo = received;
    // An echo fault is counted but leaves lastFaultedRequest alone, so it does not make a later
    // write look like a resend.
    const FaultInjector::Kind kind = faults.applyToEcho(&echo);
    if (kind != FaultInjector::None) {
        ++counters.faults;
        ++counters.faultsByKind[kind];
    }
    counters.echoedBytes += quint64(echo.size());
    return echo;
}

SimStats PlcSimulator::stats() const
{
    QMutexLocker lock(&mutex);
    return counters;
}

QVector<SimReply> PlcSimulator::feed(const QByteArray &received)
{
    QMutexLocker lock(&mutex);
    buffer.append(received);
    QVector<SimReply> replies;
    int pos = 0;
    // Each Progress moves pos forward by at least one byte, which is what ends this loop; a new
    // scan branch has to keep to that.
    while (pos < buffer.size()) {
        const Scan scan = options.sumFraming ? scanSum(&pos, &replies) : scanSnpx(&pos, &replies);
        if (scan == Scan::NeedMore)
            break;
    }
    // Removes just the consumed front; the start of a partial frame moves to index 0 and is
    // scanned again when more bytes arrive.
    buffer.remove(0, pos);
    return replies;
}

PlcSimulator::Scan PlcSimulator::scanSnpx(int *pos, QVector<SimReply> *replies)
{
    // Bytes in front of the escape byte are noise: pos moves past them even when the frame behind
    // them is still incomplete.
    const int start = buffer.indexOf(snpx::kEsc, *pos);
    if (start < 0) {
        *pos = buffer.size();
        return Scan::Progress;
    }
    *pos = start;
    const int available = buffer.size() - start;
    if (available < 2)
        return Scan::NeedMore;
    const char type = buffer[start + snpx::XAt::kType];
    int length = 0;
    if (type == snpx::kTypeX) {
        length = snpx::kXRequestSize;
    } else if (type == snpx::kTypeT && waitingText) {
        // The length comes from the announcement, so a text message can be cut out only while one
        // is armed.
        length = textLength;
    } else {
        // An unannounced text message counts as a bad request; an escape byte with some other type
        // behind it is skipped without counting.
        if (type == snpx::kTypeT)
            ++counters.badRequests;   // a text message nobody announced
        *pos = start + 1;
        return Scan::Progress;
    }
    if (available < length)
        return Scan::NeedMore;

    const QByteArray frame = buffer.mid(start, length);
    const Outcome outcome = type == snpx::kTypeX ? handleXRequest(frame, replies) : handleText(frame, replies);
    if (outcome == Outcome::Handled) {
        *pos = start + length;
    } else {
        // An Unparsed frame passed its check, so its end is known and all of it can be skipped.
        // After BadCheck the end is doubtful and the search resumes one byte further on.
        ++counters.badRequests;
        // A frame that failed its check may have swallowed the start of a good one.
        *pos = outcome == Outcome::BadCheck ? start + 1 : start + length;
    }
    return Scan::Progress;
}

PlcSimulator::Outcome PlcSimulator::handleXRequest(const QByteArray &frame, QVector<SimReply> *replies)
{
    using namespace SimWire;
    using namespace snpx;
    // The check comes before any field is used, so a damaged request cannot reach the memory or
    // the counters of handled requests.
    if (frame[XAt::kEtb] != kEtb || blockCheck(frame.constData(), XAt::kCheck) != at(frame, XAt::kCheck))
        return Outcome::BadCheck;
    const XRequest request{at(frame, XAt::kSelector), le16(frame, XAt::kOffset), le16(frame, XAt::kCount)};
    switch (at(frame, XAt::kCode)) {
    case quint8(SnpxRequestCode::Attach):
        return handleAttach(frame, replies);
    case quint8(SnpxRequestCode::Read):
        return handleRead(frame, request, replies);
    case quint8(SnpxRequestCode::Write):
        return handleWrite(frame, request, replies);
    default:
        return Outcome::Unparsed;
    }
}

PlcSimulator::Outcome PlcSimulator::handleAttach(const QByteArray &frame, QVector<SimReply> *replies)
{
    ++counters.requests;
    ++counters.attaches;
    // A fresh attach abandons a half-done multi-word write.
    waitingText = false;
    emitReply(frame, SimWire::attachReply(), true, replies);
    return Outcome::Handled;
}

PlcSimulator::Outcome PlcSimulator::handleRead(const QByteArray &frame, const XRequest &request,
                                               QVector<SimReply> *replies)
{
    // A negative type means the selector is not of that kind, so the word lookup runs only after
    // the byte lookup fails. For a bit area, offset and count are in bytes: offset 2, count 1
    // returns indices 16 to 23.
    int memType = SimWire::byteReadMemType(request.selector);
    QByteArray data;
    if (memType >= 0) {
        data = mem.bitBytes(memType, request.offset, request.count);
    } else if ((memType = SimWire::wordMemType(request.selector)) >= 0) {
        data = mem.wordBytes(memType, request.offset, request.count);
    } else {
        return Outcome::Unparsed;
    }
    ++counters.requests;
    ++counters.reads;
    emitReply(frame, SimWire::dataReply(data), false, replies);
    return Outcome::Handled;
}

PlcSimulator::Outcome PlcSimulator::handleWrite(const QByteArray &frame, const XRequest &request,
                                                QVector<SimReply> *replies)
{
    using namespace SimWire;
    using namespace snpx;
    // Has to be taken before emitReply, which overwrites or clears the remembered request. The
    // whole frame is compared, so a write with another value or address is new.
    const bool resend = frame == lastFaultedRequest;
    int memType = bitWriteMemType(request.selector);
    if (memType >= 0) {
        // Here the offset is a bit index, not a byte offset as in a read, and one bit is written
        // per request.
        if (request.count != 1)
            return Outcome::Unparsed;
        if (!resend)
            mem.setBit(memType, request.offset, at(frame, XAt::kInlineData) != 0x00);
    } else if ((memType = wordMemType(request.selector)) < 0) {
        return Outcome::Unparsed;
    } else if (frame[XAt::kNextType] == kTypeT) {
        // The words follow in a separate message, so nothing is written yet.
        return announceText(frame, memType, request, replies);
    } else if (request.count != 1 || frame[XAt::kNextType] != 0) {
        return Outcome::Unparsed;
    } else if (!resend) {
        mem.setWordBytes(memType, request.offset, frame.mid(XAt::kInlineData, 2));
    }
    // A resend counts as a request but not as a write, because the memory was changed the first
    // time.
    ++counters.requests;
    if (!resend)
        ++counters.writes;
    emitReply(frame, ackReply(), false, replies);
    return Outcome::Handled;
}

PlcSimulator::Outcome PlcSimulator::announceText(const QByteArray &frame, int memType, const XRequest &request,
                                                 QVector<SimReply> *replies)
{
    using namespace SimWire;
    using namespace snpx;
    const int count = request.count;
    const int length = 2 * count + kTextBufferOverhead;
    // The length must match in its low byte with a zero high byte, so an accepted message is at
    // most 255 bytes. All checks come before the fields are set: a refused announcement leaves the
    // earlier one armed.
    if (count < 1 || count > kMaxWordsPerWrite || at(frame, XAt::kNextLength) != length || frame[XAt::kNextLength + 1] != 0)
        return Outcome::Unparsed;
    ++counters.requests;
    waitingText = true;
    textMemType = memType;
    textFirstWord = request.offset;
    textWords = count;
    textLength = length;
    emitReply(frame, ackReply(), false, replies);
    return Outcome::Handled;
}

PlcSimulator::Outcome PlcSimulator::handleText(const QByteArray &frame, QVector<SimReply> *replies)
{
    // The frame was cut to textLength, which is 2 * textWords plus the overhead, so the end marker
    // sits right behind the words and the check byte is last.
    const int n = 2 * textWords;
    if (frame[snpx::kTextHeaderSize + n] != snpx::kEtb
        || SimWire::blockCheck(frame.constData(), frame.size() - 1) != at(frame, frame.size() - 1))
        return Outcome::BadCheck;
    ++counters.requests;
    // Say the acknowledgement of this message was dropped: the host sends it again, it equals the
    // remembered frame, and it is acknowledged without a second write.
    if (frame != lastFaultedRequest) {
        mem.setWordBytes(textMemType, textFirstWord, frame.mid(snpx::kTextHeaderSize, n));
        ++counters.writes;
    }
    emitReply(frame, SimWire::ackReply(), false, replies);
    return Outcome::Handled;
}

PlcSimulator::Scan PlcSimulator::scanSum(int *pos, QVector<SimReply> *replies)
{
    const int start = *pos;
    const int available = buffer.size() - start;
    const SimWire::SumStart plausible = SimWire::sumFrameStart(buffer.constData() + start, available);
    // Without a start marker to search for, a start that cannot be right is given up one byte at a
    // time, and each such byte counts as a bad request.
    if (plausible == SimWire::SumStart::Implausible) {
        ++counters.badRequests;
        *pos = start + 1;
        return Scan::Progress;
    }
    if (plausible == SimWire::SumStart::Unknown)
        return Scan::NeedMore;

    // Asked for only once the start is plausible. The last byte of this length is the checksum
    // over all the bytes before it.
    const int length = SimWire::sumFrameLength(buffer.constData() + start);
    if (available < length)
        return Scan::NeedMore;

    const QByteArray frame = buffer.mid(start, length);
    // On a mismatch the length itself may be wrong, so the scan moves one byte instead of skipping
    // the supposed frame.
    if (SimWire::byteSum(frame.constData(), length - 1) != at(frame, length - 1)) {
        ++counters.badRequests;
        *pos = start + 1;
        return Scan::Progress;
    }
    // The outcome needs no look: every path in handleSum returns Handled, and the frame is
    // consumed either way.
    handleSum(frame, replies);
    *pos = start + length;
    return Scan::Progress;
}

PlcSimulator::Outcome PlcSimulator::handleSum(const QByteArray &frame, QVector<SimReply> *replies)
{
    // Comes before the counters and emitReply, so traffic for other stations draws no fault and
    // does not disturb the resend memory.
    if (options.station >= 0 && at(frame, 4) != options.station) {
        ++counters.otherStations;
        return Outcome::Handled;
    }
    const bool write = at(frame, 2) == 1;
    const int memType = at(frame, 6);
    const quint32 address = be32(frame, 7);
    const int count = be16(frame, 11);
    const bool bits = isBitMem(memType);
    ++counters.requests;

    if (!write) {
        ++counters.reads;
        // The address counts bits but the count is in bytes, and reading starts at the byte
        // holding the address: address 20 starts at byte 2, so the first bit returned is index 16.
        const QByteArray data = bits ? mem.bitBytes(memType, clampIndex(address / 8), count)
                                     : mem.wordBytes(memType, clampIndex(address), count);
        emitReply(frame, SimWire::dataReply(data), false, replies);
        return Outcome::Handled;
    }

    if (frame != lastFaultedRequest) {
        const QByteArray data = frame.mid(sumframe::kHeaderSize, frame.size() - 1 - sumframe::kHeaderSize);
        if (bits) {
            // Bits arrive one per byte here, unlike the packed bytes of a read; the value 1 sets a
            // bit and any other clears it. The shorter of count and data ends the loop.
            for (int i = 0; i < qMin(count, data.size()); ++i) {
                // In 64 bits the sum cannot wrap; in 32 bits, address 0xFFFFFFFF plus 1 would land
                // on index 0.
                const quint64 index = quint64(address) + quint64(i);
                if (index < quint64(INT_MAX))
                    mem.setBit(memType, int(index), at(data, i) == 1);
            }
        } else {
            mem.setWordBytes(memType, clampIndex(address), data.left(2 * count));
        }
        ++counters.writes;
    }
    emitReply(frame, SimWire::ackReply(), false, replies);
    return Outcome::Handled;
}

void PlcSimulator::emitReply(const QByteArray &request, const QByteArray &reply, bool isAttach,
                             QVector<SimReply> *replies)
{
    SimReply out;
    out.bytes = reply;
    const FaultInjector::Kind kind = faults.apply(&out, isAttach);
    // A clean reply ends the resend window, so the same write sent again later is applied as a new
    // one. A resend whose reply is faulted too is remembered again.
    if (kind == FaultInjector::None) {
        lastFaultedRequest.clear();
    } else {
        ++counters.faults;
        ++counters.faultsByKind[kind];
        lastFaultedRequest = request;
    }
    // The request has taken effect and is remembered by now; a drop only withholds the reply and
    // its count.
    if (kind == FaultInjector::Drop)
        return;
    ++counters.replies;
    replies->append(out);
}
