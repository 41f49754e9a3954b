#include "wireprobe.h"

#include "areaaddress.h"
#include "simwire.h"

#include <QtCore/QVector>

#include <algorithm>

namespace {

constexpr qint64 kFieldMax = 0xFFFF;  // SNP-X offsets and counts, byte-sum counts

// Sizes of the PLC's areas in the units its requests count: bytes of bit
// memory (as read), bits (as written), words.
int areaBytes(int memType) { return areaCapacity(memType) / 8; }

// The read pattern: the low memory gives a place's index + 1, the high one
// its area + 1 (and the index's high bits for bit memory); 0 reads outside.
quint8 lowByte(int byteIndex) { return quint8(byteIndex + 1); }
quint8 highByte(int memType, int byteIndex) { return quint8(((memType + 1) << 4) | ((byteIndex + 1) >> 8)); }
quint16 lowWord(int index) { return quint16(index + 1); }
quint16 highWord(int memType) { return quint16(memType + 1); }

std::unique_ptr<PlcSimulator> probe(bool sumFraming)
{
    SimOptions options;
    options.sumFraming = sumFraming;
    return std::make_unique<PlcSimulator>(options);
}

void fill(PlcMemory &memory, int memType, char value)
{
    if (isBitArea(memType))
        memory.setBitBytes(memType, 0, QByteArray(areaBytes(memType), value));
    else
        memory.setWordBytes(memType, 0, QByteArray(2 * areaCapacity(memType), value));
}

QByteArray replyData(PlcSimulator &simulator, const QByteArray &frame)
{
    const QVector<SimReply> replies = simulator.feed(frame);
    simulator.resetInput();
    if (replies.isEmpty())
        return QByteArray();
    const QByteArray &reply = replies.last().bytes;
    return reply.mid(snpx::kReplyDataOffset, reply.size() - snpx::kReplyOverhead);
}

bool isSnpxFrame(const SendFrame &frame)
{
    // A byte-sum frame starts with its length and then the request's hostId0.
    return frame.bytes.size() >= 2 && frame.bytes[0] == snpx::kEsc
           && (frame.bytes[1] == 'X' || frame.bytes[1] == 'T');
}

std::string describe(const PlcVar &request)
{
    return "memType " + std::to_string(request.memType) + " address " + std::to_string(request.address) + " count "
           + std::to_string(request.count);
}

bool differs(PlcMemory &memory, int memType, qint64 element, char fillValue)
{
    if (isBitArea(memType))
        return memory.bit(memType, int(element)) != (fillValue != 0);
    return memory.word(memType, int(element)) != quint16(quint8(fillValue)) * 0x101;
}

void restore(PlcMemory &memory, int memType, qint64 element, char fillValue)
{
    if (isBitArea(memType))
        memory.setBit(memType, int(element), fillValue != 0);
    else
        memory.setWord(memType, int(element), quint16(quint8(fillValue)) * 0x101);
}

// Elements (bits or words) that differ from the fill, in every area.
QVector<QPair<int, int>> changes(PlcMemory &memory, char fillValue)
{
    QVector<QPair<int, int>> changed;
    const quint8 f = quint8(fillValue);
    for (int m = 0; m < MemTypeCount; ++m) {
        if (isBitArea(m)) {
            const QByteArray bytes = memory.bitBytes(m, 0, areaBytes(m));
            if (bytes == QByteArray(bytes.size(), fillValue))
                continue;
            for (int j = 0; j < bytes.size(); ++j) {
                const quint8 diff = quint8(bytes[j]) ^ f;
                for (int b = 0; b < 8; ++b)
                    if (diff & (1 << b))
                        changed.append({m, 8 * j + b});
            }
        } else {
            const QByteArray bytes = memory.wordBytes(m, 0, areaCapacity(m));
            if (bytes == QByteArray(bytes.size(), fillValue))
                continue;
            for (int i = 0; i < bytes.size() / 2; ++i)
                if (quint8(bytes[2 * i]) != f || quint8(bytes[2 * i + 1]) != f)
                    changed.append({m, i});
        }
    }
    for (const auto &c : changed) // back to the fill for the next write
        isBitArea(c.first) ? memory.setBit(c.first, c.second, f != 0)
                           : memory.setWord(c.first, c.second, quint16(f) * 0x101);
    return changed;
}

} // namespace

WireProbe::WireProbe()
{
    for (bool sumFraming : {false, true}) {
        Probes &p = sumFraming ? sum : snpx;
        p.low = probe(sumFraming);
        p.high = probe(sumFraming);
        p.zeros = probe(sumFraming);
        p.ones = probe(sumFraming);
        for (int m = 0; m < MemTypeCount; ++m) {
            fill(p.ones->memory(), m, char(0xFF));
            if (isBitArea(m)) {
                QByteArray low, high;
                for (int j = 0; j < areaBytes(m); ++j) {
                    low.append(char(lowByte(j)));
                    high.append(char(highByte(m, j)));
                }
                p.low->memory().setBitBytes(m, 0, low);
                p.high->memory().setBitBytes(m, 0, high);
            } else {
                for (int i = 0; i < areaCapacity(m); ++i) {
                    p.low->memory().setWord(m, i, lowWord(i));
                    p.high->memory().setWord(m, i, highWord(m));
                }
            }
        }
    }
}

void WireProbe::reset()
{
    // A fresh attach request disarms a half-done multi-word write.
    QByteArray attach(snpx::kXRequestSize, '\0');
    attach[0] = snpx::kEsc;
    attach[1] = 'X';
    attach[18] = snpx::kEtb;
    attach[23] = char(SimWire::blockCheck(attach.constData(), snpx::kXRequestSize - 1));
    for (Probes *p : {&snpx, &sum})
        for (PlcSimulator *simulator : {p->low.get(), p->high.get(), p->zeros.get(), p->ones.get()}) {
            simulator->resetInput();
            if (p == &snpx)
                simulator->feed(attach);
            simulator->resetInput();
        }
    for (Probes *p : {&snpx, &sum}) {
        p->zerosWrites = p->zeros->stats().writes;
        p->onesWrites = p->ones->stats().writes;
    }
}

std::string WireProbe::check(const SendFrame &frame, const ComInfo &info)
{
    // The framing is the frame's own: the link may have switched since it was built.
    const bool sumFraming = !isSnpxFrame(frame);
    const bool lastFrame = sumFraming || info.cycleCount + 1 >= info.cycleLimit;
    Probes &p = sumFraming ? sum : snpx;
    const PlcVar &request = frame.var;
    if (!isKnownMemType(request.memType))
        return sumFraming ? std::string() : "a frame for " + describe(request); // byte-sum carries any code
    // The bytes as the PLC sees them: both write probes take every frame, in order.
    const QByteArray bytes = frame.bytes.left(frame.sendLength);
    if (request.direction != 1)
        return checkRead(p, frame, sumFraming);
    // Each frame is a whole message: nothing of it may linger for the next.
    for (PlcSimulator *simulator : {p.zeros.get(), p.ones.get()}) {
        simulator->feed(bytes);
        simulator->resetInput();
    }
    return lastFrame ? checkWrite(p, request, sumFraming) : std::string();
}

std::string WireProbe::checkRead(Probes &p, const SendFrame &frame, bool sumFraming)
{
    const PlcVar &request = frame.var;
    const bool bits = isBitArea(request.memType);
    // A bit read asks for whole bytes, from the byte that holds bit `address`.
    const qint64 first = bits ? qint64(request.address) / 8 : request.address;
    if (request.address < 0)
        return "a negative address went out: " + describe(request);
    if (!sumFraming && first > kFieldMax)
        return "an address past the 16-bit offset went out: " + describe(request);
    if (request.count < 0 || request.count > kFieldMax)
        return "a count past the 16-bit field went out: " + describe(request);

    const QByteArray bytes = frame.bytes.left(frame.sendLength);
    const QByteArray low = replyData(*p.low, bytes);
    const QByteArray high = replyData(*p.high, bytes);
    const int unitSize = bits ? 1 : 2;
    if (low.size() != unitSize * request.count || high.size() != low.size())
        return "the PLC reads " + std::to_string(low.size() / unitSize) + " units for " + describe(request);
    const qint64 capacity = bits ? areaBytes(request.memType) : areaCapacity(request.memType);
    for (int k = 0; k < request.count; ++k) {
        const qint64 at = first + k;
        const bool inside = at < capacity;
        bool same;
        if (bits) {
            same = quint8(low[k]) == (inside ? lowByte(int(at)) : 0)
                   && quint8(high[k]) == (inside ? highByte(request.memType, int(at)) : 0);
        } else {
            const quint16 l = quint16(quint8(low[2 * k]) | quint8(low[2 * k + 1]) << 8);
            const quint16 h = quint16(quint8(high[2 * k]) | quint8(high[2 * k + 1]) << 8);
            same = l == (inside ? lowWord(int(at)) : 0) && h == (inside ? highWord(request.memType) : 0);
        }
        if (!same)
            return "the PLC reads another place than " + describe(request) + " (unit " + std::to_string(k) + ")";
    }
    return std::string();
}

std::string WireProbe::checkWrite(Probes &p, const PlcVar &request, bool sumFraming)
{
    const bool bits = isBitArea(request.memType);
    if (request.address < 0)
        return "a negative address went out: " + describe(request);
    qint64 count = 1; // an SNP-X bit write sets one bit whatever the count
    if (sumFraming) {
        // The byte-sum count field carries the low 16 bits of the count and the
        // data travels as it is, whatever the count says: framed as the link
        // defines it. What a device makes of such a frame is its own affair (the
        // simulator finds the end of a write by its count), so there is nothing
        // to compare; only put the probes back for the next write.
        if (request.count < 0 || request.count > kFieldMax
            || request.data.size() < (bits ? qint64(request.count) : 2 * qint64(request.count))) {
            changes(p.zeros->memory(), 0);
            changes(p.ones->memory(), char(0xFF));
            p.zerosWrites = p.zeros->stats().writes;
            p.onesWrites = p.ones->stats().writes;
            return std::string();
        }
        count = bits ? std::min<qint64>(request.count, request.data.size())
                     : std::min<qint64>(2 * qint64(request.count), request.data.size()) / 2;
    } else {
        if (request.address > kFieldMax)
            return "an address past the 16-bit offset went out: " + describe(request);
        if (!bits)
            count = request.count;
    }
    const qint64 end = std::min<qint64>(qint64(request.address) + count, areaCapacity(request.memType));
    const qint64 expected = std::max<qint64>(0, end - request.address);
    const quint64 zerosWrites = p.zeros->stats().writes, onesWrites = p.ones->stats().writes;
    const quint64 applied[] = {zerosWrites - p.zerosWrites, onesWrites - p.onesWrites};
    p.zerosWrites = zerosWrites;
    p.onesWrites = onesWrites;

    if (expected == 0) {
        // Nothing inside an area: nothing anywhere may have changed (a full look, rare).
        QVector<QPair<int, int>> changed = changes(p.zeros->memory(), 0);
        changed += changes(p.ones->memory(), char(0xFF));
        if (!changed.isEmpty())
            return "the PLC changed memType " + std::to_string(changed[0].first) + " element "
                   + std::to_string(changed[0].second) + " for " + describe(request);
        return std::string();
    }
    // The PLC applies a write as one run of elements. It is exactly the
    // expected range when it was one write, every element of the range changed
    // (each differs from the fill of one of the two memories) and neither
    // neighbour did.
    if (applied[0] != 1 || applied[1] != 1)
        return "the PLC applied " + std::to_string(applied[0]) + " writes for " + describe(request);
    PlcMemory &zeros = p.zeros->memory(), &ones = p.ones->memory();
    const int m = request.memType;
    for (qint64 e = request.address; e < end; ++e) {
        if (!differs(zeros, m, e, 0) && !differs(ones, m, e, char(0xFF)))
            return "the PLC left element " + std::to_string(e) + " as it was for " + describe(request);
        restore(zeros, m, e, 0);
        restore(ones, m, e, char(0xFF));
    }
    for (qint64 neighbour : {qint64(request.address) - 1, end})
        if (neighbour >= 0 && neighbour < areaCapacity(m)
            && (differs(zeros, m, neighbour, 0) || differs(ones, m, neighbour, char(0xFF))))
            return "the PLC changed element " + std::to_string(neighbour) + " next to " + describe(request);
    return std::string();
}
