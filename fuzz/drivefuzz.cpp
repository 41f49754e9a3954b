// Drives one driver object with a byte string: the first bytes set up the
// link, the rest is a sequence of host calls and line replies. Whatever the
// bytes, nothing may crash, hang or touch memory outside its buffers.
#include "addresstext.h"
#include "bcc.h"
#include "fuzzinput.h"
#include "registerimage.h"
#include "vantrel.h"
#include "xmessage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

QString text(FuzzInput &in)
{
    static const char *const texts[] = {"1", "0", "-1", "", "abc", "32768", "10001", "2147483647", "9"};
    const uint8_t pick = in.byte();
    if (pick < 9)
        return QString::fromLatin1(texts[pick]);
    return QString::number(pick);
}

PlcVar request(FuzzInput &in)
{
    PlcVar v;
    v.hostId0 = in.small();
    v.hostId1 = in.small();
    v.direction = in.byte() % 3;
    v.deviceNo = in.byte() % 2;
    v.memType = in.small() % 14;
    v.text2 = text(in);
    v.address = in.number();
    v.station = in.byte() % 3;
    v.count = in.number();
    v.data = in.bytes(in.byte() % 40);
    return v;
}

// A reply that usually gets past the length and block checks, so that the
// deeper paths run too; up to the longest a read can ask for (all of %R in
// one block is 65 551 bytes). Its first bytes come from the input, the rest are 0.
QByteArray plausibleReply(const SendFrame &frame, FuzzInput &in)
{
    const int size = frame.replyLength > 0 && frame.replyLength <= (1 << 18) ? frame.replyLength : 15;
    QByteArray r = in.bytes(std::min(size, 64));
    r.append(size - r.size(), '\0');
    r[0] = 0x1B;
    if (in.byte() % 4 != 0)
        r[size - 1] = char(computeBcc(r.constData(), size - 1));
    if (frame.bytes.size() == 24 && frame.bytes[10] == 0 && in.byte() % 2)
        r = QByteArray(24, '\0'), r[0] = 0x1B, r[23] = 0x69;
    return r;
}

// What the callback reaches: the input's driver and the rest of its bytes.
Vantrel *callbackDriver = nullptr;
FuzzInput *callbackInput = nullptr;

// A careless host: the notification calls the driver again, any export the
// host may call from its own threads. The callback runs with the list lock
// held: each call must refuse or work, never wait on that lock.
void SNPX_CALL callBack(int, int, int, int)
{
    static int depth = 0;
    if (!callbackDriver || !callbackInput || depth > 0)
        return;
    ++depth;
    FuzzInput &in = *callbackInput;
    Vantrel &driver = *callbackDriver;
    // A list export that queued anything would grow the list: called twice,
    // it must answer the same size both times (forced, direct and cyclic
    // requests append unchecked, so there this finds any append).
    auto refusedTwice = [](int first, int second) {
        if (first != second)
            __builtin_trap(); // an export from inside the callback changed a list
    };
    switch (in.byte() % 7) {
    case 0: {
        PlcVar v = request(in);
        const int force = in.byte() % 2;
        refusedTwice(driver.addListWriteVar(&v, force), driver.addListWriteVar(&v, force));
        break;
    }
    case 1: {
        PlcVar v = request(in);
        v.count = std::min(v.count, 64);
        const int direct = in.byte() % 2;
        refusedTwice(driver.addListOnceReadVar(&v, direct), driver.addListOnceReadVar(&v, direct));
        break;
    }
    case 2: {
        PlcVar v = request(in);
        refusedTwice(driver.addListReadVar(&v), driver.addListReadVar(&v));
        break;
    }
    case 3: {
        ReadItem item;
        item.memType = uint8_t(in.byte() % 14);
        item.addressText = QStringLiteral("1");
        item.count = in.byte();
        QList<ReadItem *> items{&item};
        if (driver.reCreatReadVarList(&items) != 0)
            __builtin_trap(); // the plan was rebuilt under the cycle that notifies
        break;
    }
    case 4: {
        QByteArray values = in.bytes(4);
        driver.setRegisterData(QString(), MemR, QStringLiteral("1"), 1, &values, 2, in.small(), in.small());
        break;
    }
    case 5: {
        QByteArray values;
        driver.getRegisterData(MemR, QStringLiteral("1"), &values, 4);
        break;
    }
    case 6:
        if (driver.comCommunication())
            __builtin_trap(); // a frame chosen while the reply before it is being finished
        break;
    }
    --depth;
}

// Every piece queued costs a scan of its queue for a duplicate, so a count
// that cuts into thousands of pieces (INT_MAX bits of %M are 10 000 writes)
// would spend the run in those scans, and their cost grows with the square of
// the pieces. An input may ask for this many pieces in all: a call that fits
// what is left keeps its count, extremes included; past that, a call gets the
// count that fits. The queues' caps are exportfuzz's to reach.
class PieceBudget {
public:
    // The count to pass for `count` elements from `index`, in an area of
    // `capacity` elements, cut into pieces of `perPiece` elements.
    int bound(int count, qint64 index, qint64 capacity, qint64 perPiece)
    {
        if (count <= 0 || perPiece <= 0 || index < 0)
            return count; // refused, or queues nothing
        const qint64 elements = std::min<qint64>(count, std::max<qint64>(0, capacity - index));
        const qint64 pieces = (elements + perPiece - 1) / perPiece;
        if (pieces <= left) {
            left -= pieces;
            return count;
        }
        const qint64 fits = left * perPiece;
        left = 0;
        return int(std::min<qint64>(fits, count));
    }

private:
    qint64 left = 256;
};

// What a queued SetRegisterData cuts a range into: one write per bit, or
// pieces of at most one multi-word write.
int boundedSetCount(PieceBudget &budget, const ComInfo &info, int memType, const QString &address, int count)
{
    if (info.writeMode != 2)
        return count; // the image only: nothing is queued
    if (isBitMemType(memType))
        return budget.bound(count, addressIndex(address), areaCapacity(memType), 1);
    const qint64 perPiece = std::min(info.blockSize, snpx::kMaxWordsPerWrite);
    return budget.bound(count, addressIndex(address), areaCapacity(memType), perPiece);
}

// What AddListOnceReadVar cuts a range into: blocks of blockSize words, or of
// blockSize bytes of bits; a code that names no area has no end to clip at.
int boundedOnceReadCount(PieceBudget &budget, const ComInfo &info, const PlcVar &request)
{
    const qint64 index = addressIndex(request.text2);
    if (isBitMemType(request.memType))
        return budget.bound(request.count, index - index % 8, areaCapacity(request.memType),
                            8 * qint64(info.blockSize));
    if (isWordMemType(request.memType))
        return budget.bound(request.count, index, areaCapacity(request.memType), info.blockSize);
    return budget.bound(request.count, 0, INT32_MAX, info.blockSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    auto driver = std::make_unique<Vantrel>();
    ComInfo info{};
    info.blockSize = in.number();
    info.retryLimit = in.byte() % 4;
    info.sumFraming = in.byte() % 2;
    info.multiStation = in.byte() % 4 == 0;
    info.writeMode = in.byte() % 2 ? 2 : 0;
    info.localDevice = 1;
    driver->setComInfo(&info);
    driver->registCallBackFuncIntf(callBack, 0);
    callbackDriver = driver.get();
    callbackInput = &in;

    std::vector<ReadItem> records(4);
    PieceBudget budget;
    for (int steps = 0; !in.empty() && steps < 400; ++steps) {
        switch (in.byte() % 10) {
        case 0:
        case 1: {
            SendFrame *frame = driver->comCommunication();
            if (frame && frame->sendLength > frame->bytes.size())
                __builtin_trap(); // a frame must hold what it asks the host to send
            break;
        }
        case 2:
        case 3: {
            SendFrame *frame = driver->comCommunication();
            QByteArray reply = frame ? plausibleReply(*frame, in) : in.bytes(in.byte());
            const int length = in.byte() % 8 == 0 ? in.number() : reply.size();
            driver->dataCom(&reply, length);
            break;
        }
        case 4: {
            PlcVar v = request(in);
            driver->addListReadVar(&v);
            break;
        }
        case 5: {
            QList<ReadItem *> items;
            for (ReadItem &r : records) {
                r.memType = uint8_t(in.byte() % 14);
                r.addressText = text(in);
                r.count = in.number();
                items << &r;
            }
            driver->reCreatReadVarList(&items);
            break;
        }
        case 6: {
            PlcVar v = request(in);
            driver->addListWriteVar(&v, in.byte() % 2);
            break;
        }
        case 7: {
            PlcVar v = request(in);
            const bool direct = in.byte() % 3 == 0;
            if (!direct)
                v.count = boundedOnceReadCount(budget, info, v);
            driver->addListOnceReadVar(&v, direct);
            break;
        }
        case 8: {
            QByteArray values = in.bytes(in.byte() % 16);
            driver->getRegisterData(in.small() % 14, text(in), &values, in.number());
            break;
        }
        case 9: {
            QByteArray values = in.bytes(in.byte() % 64);
            const int memType = in.small() % 14;
            const QString address = text(in);
            const int station = in.byte();
            const int count = boundedSetCount(budget, info, memType, address, in.number());
            const int hostId0 = in.small();
            driver->setRegisterData(QString(), memType, address, station, &values, count, hostId0, in.small());
            break;
        }
        }
        if (in.byte() % 16 == 0)
            info.blockSize = in.number();
    }
    callbackDriver = nullptr;
    callbackInput = nullptr;
    return 0;
}
