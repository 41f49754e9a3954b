// The line's side, fuzzed: requests of every kind are queued (cyclic blocks,
// bit, word and multi-word writes, one-shot reads cut and direct, local and
// remote, one station or several, SNP-X or byte-sum framing), then the input
// is cut into replies, each handed to DataCom with a length that may or may
// not match its bytes, between ComCommunication calls. Whatever comes back,
// the result code is one the driver defines, frames stay well-formed and
// still name their requests exactly, and the queues stay within their cap.
#include "exporthost.h"
#include "fuzzinput.h"
#include "wireprobe.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kMaxExchanges = 256;
constexpr int kQueueCap = 1024;

void fail(const char *what, int value)
{
    std::fprintf(stderr, "oracle: %s (%d)\n", what, value);
    std::abort();
}

bool definedResult(int code)
{
    if (code == ResultRetrying || code == ResultGood || code == ResultRemoteFirstGood || code == ResultAttachRejected)
        return true;
    for (int base : {10, 40, 70, 110, 140, 170})
        if (code >= base + 1 && code <= base + 12)
            return true;
    return false;
}

int notifications = 0;
void SNPX_CALL countNotification(int, int, int, int)
{
    QByteArray values;
    GetRegisterData(0, MemM, QStringLiteral("1"), 0, &values, 8);
    ++notifications;
}

PlcVar request(int memType, int address, int count, int direction, int deviceNo, int station, char fill = 0)
{
    PlcVar v;
    v.hostId0 = memType;
    v.hostId1 = address;
    v.direction = direction;
    v.deviceNo = deviceNo;
    v.memType = memType;
    v.address = address;
    v.text2 = QString::number(address + 1);
    v.station = station;
    v.count = count;
    if (direction == 1)
        v.data = QByteArray(isBitMemType(memType) ? count : 2 * count, fill);
    return v;
}

void queueWork(ComInfo &info, uint8_t flags)
{
    const int remote = (flags & 0x10) ? 1 : 0;
    const int stations = info.multiStation ? 3 : 1;
    std::vector<ReadItem> records(3);
    records[0].memType = MemR, records[0].addressText = QStringLiteral("1"), records[0].count = 40;
    records[1].memType = MemM, records[1].addressText = QStringLiteral("3"), records[1].count = 30;
    records[2].memType = MemAI, records[2].addressText = QStringLiteral("100"), records[2].count = 5;
    QList<ReadItem *> items;
    for (ReadItem &r : records)
        items << &r;
    ReCreatReadVarList(&items);
    for (int s = 1; s <= stations; ++s) {
        const int device = (s == 2) ? remote : 0;
        PlcVar writes[] = {request(MemQ, 5, 1, 1, device, s, 1), request(MemR, 10, 1, 1, device, s, 7),
                           request(MemAQ, 3, 5, 1, device, s, 9), request(MemR, 200, 123, 1, device, s, 3)};
        for (PlcVar &w : writes)
            AddListWriteVar(&w, 0);
        PlcVar once = request(MemI, 9, 20, 0, device, s);
        AddListOnceReadVar(&once, 0);
        PlcVar direct = request(MemAI, 2, 3, 0, device ^ remote, s);
        AddListOnceReadVar(&direct, 1);
        PlcVar extra = request(MemT, 0, 4, 0, device, s);
        AddListReadVar(&extra);
    }
    QByteArray bits(3, 1);
    SetRegisterData(QString(), MemM, QStringLiteral("40"), 1, &bits, 3, 2, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static WireProbe probe;
    probe.reset();
    static ComInfo info;
    FuzzInput in(data, size);
    resetDriver(info);
    const uint8_t flags = in.byte();
    info = ComInfo{};
    info.sumFraming = flags & 1;
    info.multiStation = (flags >> 1) & 1;
    info.localDevice = (flags >> 2) & 1 ? 0 : 1; // the requests' device 0 is then local or remote
    info.retryLimit = (flags >> 3) & 1 ? 3 : 1;
    info.writeMode = 2;
    info.blockSize = 1 + in.byte() % 64;
    info.defaultStation = 1;
    SetComInfo(&info);
    RegistCallBackFuncIntf(countNotification, 0);
    queueWork(info, flags);

    QByteArray lastChecked;
    for (int n = 0; n < kMaxExchanges && !in.empty(); ++n) {
        SendFrame *frame = ComCommunication();
        if (!frame) {
            if (in.byte() % 4 == 0)
                queueWork(info, flags);
            continue;
        }
        if (frame->sendLength < 0 || frame->sendLength > frame->bytes.size())
            fail("a frame asks to send more than it holds", frame->sendLength);
        // Reads go back through the PLC's parser (writes are the interface target's).
        if (!isAttachRequest(*frame) && frame->var.direction != 1 && frame->bytes != lastChecked) {
            lastChecked = frame->bytes;
            const std::string wrong = probe.check(*frame, info);
            if (!wrong.empty()) {
                std::fprintf(stderr, "oracle: %s\n", wrong.c_str());
                std::abort();
            }
        }
        // One reply: a length byte, that many bytes (a good reply as the base
        // now and then), and the length handed over, true or not.
        const uint8_t head = in.byte();
        QByteArray reply = in.bytes(head & 0x3F);
        if (head & 0x40) {
            QByteArray good = goodReply(*frame, reply);
            if (!reply.isEmpty())
                good[int(uint8_t(reply[0])) % good.size()] = reply.size() > 1 ? reply[1] : good[0];
            reply = (head & 0x80) ? goodReply(*frame, reply) : good;
        }
        const int length = (head & 0xC0) == 0x80 ? int(in.byte()) - 8 : reply.size();
        const PlcVar *result = DataCom(&reply, length);
        if (!result || !definedResult(result->result))
            fail("an undefined result code", result ? result->result : -1);
        const int writes = AddListWriteVar(nullptr, 0);
        if (writes > kQueueCap)
            fail("write queue past its cap", writes);
    }
    resetDriver(info);
    return 0;
}
