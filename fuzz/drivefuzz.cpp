// Drives one driver object with a byte string: the first bytes set up the
// link, the rest is a sequence of host calls and line replies. Whatever the
// bytes, nothing may crash, hang or touch memory outside its buffers.
#include "bcc.h"
#include "fuzzinput.h"
#include "vantrel.h"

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
// deeper paths run too.
QByteArray plausibleReply(const SendFrame &frame, FuzzInput &in)
{
    const int size = frame.replyLength > 0 && frame.replyLength < 4096 ? frame.replyLength : 15;
    QByteArray r = in.bytes(size);
    r.append(size - r.size(), '\0');
    r[0] = 0x1B;
    if (in.byte() % 4 != 0)
        r[size - 1] = char(computeBcc(r.constData(), quint16(size - 1)));
    if (frame.bytes.size() == 24 && frame.bytes[10] == 0 && in.byte() % 2)
        r = QByteArray(24, '\0'), r[0] = 0x1B, r[23] = 0x69;
    return r;
}

void SNPX_CALL ignore(int, int, int, int) {}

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
    driver->registCallBackFuncIntf(ignore, 0);

    std::vector<ReadItem> records(4);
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
            driver->addListOnceReadVar(&v, in.byte() % 3 == 0);
            break;
        }
        case 8: {
            QByteArray values = in.bytes(in.byte() % 16);
            driver->getRegisterData(in.small() % 14, text(in), &values, in.number());
            break;
        }
        case 9: {
            QByteArray values = in.bytes(in.byte() % 64);
            driver->setRegisterData(QString(), in.small() % 14, text(in), in.byte(), &values, in.number(),
                                    in.small(), in.small());
            break;
        }
        }
        if (in.byte() % 16 == 0)
            info.blockSize = in.number();
    }
    return 0;
}
