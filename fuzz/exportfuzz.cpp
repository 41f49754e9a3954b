// The host's side of the library, fuzzed: the input decodes into a sequence
// of export calls and cycle steps with arbitrary arguments, the line's
// replies among them. Besides memory safety it checks what a host relies on:
//  - every frame that goes out names, as the simulated PLC parses it, exactly
//    the memory type, address and count of the request it was built from, and
//    a request the host handed over unchanged is one it really handed over;
//  - the image changes only where a reply was stored or a write went through;
//  - the write and one-shot queues stay within their cap (forced writes and
//    direct one-shot reads excepted);
//  - before the first SetComInfo every export refuses and changes nothing.
// The first input bytes set up the link; the next ones already reach the
// attach, reads and writes of every kind. Counts are mostly small, so that
// an input stays cheap.
#include "exporthost.h"
#include "fuzzinput.h"
#include "wireprobe.h"

#include "areaaddress.h"

#include <QtCore/QSet>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kQueueCap = 1024;
constexpr int kMaxSteps = 48;

void fail(const std::string &what)
{
    std::fprintf(stderr, "oracle: %s\n", what.c_str());
    std::abort();
}

// Tags in text1 say which export a request came in by.
const QString kTagWrite = QStringLiteral("w"), kTagRead = QStringLiteral("r"), kTagDirect = QStringLiteral("d"),
              kTagOnce = QStringLiteral("o"), kTagPlan = QStringLiteral("p"), kTagSet = QStringLiteral("s");

int memTypeFrom(FuzzInput &in) { return in.byte() % 14; } // two codes past the last area

int addressFrom(FuzzInput &in, int memType)
{
    static const int edges[] = {65535, 65536, 65540, -1, 524287, 524288, 0x7FFFFFFF, int(0x80000000), 32767,
                                32768, 10000, 8191, 8192, 65528};
    const uint8_t pick = in.byte();
    if (pick < 128)
        return in.byte();
    if (pick < 192)
        return qMax(areaCapacity(memType), 1) - 1 - in.byte();
    if (pick < 240)
        return edges[pick % (sizeof edges / sizeof edges[0])];
    return int(in.byte()) << 8 | in.byte();
}

// Counts that expand into one piece per element (bit writes from
// SetRegisterData, plans at blockSize 1) cost up to seconds when large, so
// for those (`expanding`) the large ones take a second byte of 255.
int countFrom(FuzzInput &in, bool expanding = false)
{
    static const int edges[] = {0, -1, -5, 123, 124, 255};
    static const int large[] = {65535, 65536, 0x7FFFFFFF, int(0x80000000)};
    const uint8_t pick = in.byte();
    if (pick < 216)
        return 1 + pick % 16;
    if (pick < 252 || (expanding && in.byte() != 255))
        return edges[pick % (sizeof edges / sizeof edges[0])];
    return large[pick % 4];
}

QString addressText(FuzzInput &in)
{
    static const char *const texts[] = {"", "abc", "0", "-1", "65536", "65537", "2147483647", "99999999999"};
    const uint8_t pick = in.byte();
    if (pick < 200)
        return QString::number(1 + in.byte());
    if (pick < 232)
        return QString::number(int(in.byte()) << 8 | in.byte());
    return QString::fromLatin1(texts[pick % 8]);
}

struct Span {
    int memType;
    qint64 first, count;
};
using Tuple = QPair<int, QPair<int, int>>; // memType, address, count
Tuple tuple(int memType, int address, int count) { return {memType, {address, count}}; }

struct Run {
    ComInfo info{};
    WireProbe *probe = nullptr;
    // What the host handed over unchanged, and the cap's exceptions so far.
    QSet<Tuple> handedOver;
    int forced = 0, direct = 0;
    // Where the image may have changed since the input began.
    std::vector<Span> mayChange;
    ImageSnapshot image;
    QByteArray lastChecked;
};

Run *current = nullptr;
bool configuredOnce = false;
int callbackCalls = 0;

void SNPX_CALL readInCallback(int, int, int, int)
{
    // Allowed with the list lock held: the image lock only.
    QByteArray values;
    GetRegisterData(0, MemR, QStringLiteral("1"), 0, &values, 4);
    ++callbackCalls;
}

PlcVar requestFrom(FuzzInput &in, const QString &tag, int direction)
{
    PlcVar v;
    v.text1 = tag;
    v.hostId0 = in.byte() % 14;
    v.hostId1 = in.byte() % 3;
    v.direction = direction;
    v.deviceNo = in.byte() % 4 == 0 ? 1 : 0; // now and then a remote device
    v.memType = memTypeFrom(in);
    v.address = addressFrom(in, v.memType);
    v.text2 = QString::number(qint64(v.address) + 1);
    v.station = in.byte() % 3;
    v.count = countFrom(in);
    if (direction == 1)
        v.data = in.bytes(in.byte() % 2 ? 2 * qBound(0, v.count, 16) : in.byte() % 8);
    return v;
}

void checkCaps(int writes, int onces)
{
    if (writes > kQueueCap + current->forced)
        fail("write queue " + std::to_string(writes) + " past its cap");
    if (onces > kQueueCap + current->direct)
        fail("one-shot queue " + std::to_string(onces) + " past its cap");
}

void allowChange(int memType, qint64 first, qint64 count)
{
    if (count > 0)
        current->mayChange.push_back({memType, first, count});
}

bool allowedChange(int memType, qint64 element)
{
    for (const Span &s : current->mayChange)
        if (s.memType == memType && element >= s.first && element < s.first + s.count)
            return true;
    return false;
}

void compareWindow(int memType, qint64 firstElement, const QByteArray &before, const QByteArray &after)
{
    if (before == after)
        return;
    const int unit = isBitArea(memType) ? 1 : 2;
    for (int i = 0; i < qMax(before.size(), after.size()); ++i) {
        if (i < before.size() && i < after.size() && before.at(i) == after.at(i))
            continue;
        const qint64 element = firstElement + i / unit;
        if (!allowedChange(memType, element))
            fail("the image changed at memType " + std::to_string(memType) + " element " + std::to_string(element));
    }
}

// Over the input the image may change only inside the spans allowed on the way.
void checkImage()
{
    // The image reads back only on a single-station link.
    const int multiStation = current->info.multiStation;
    current->info.multiStation = 0;
    const ImageSnapshot now = ImageSnapshot::take();
    current->info.multiStation = multiStation;
    for (int m = 0; m < MemTypeCount; ++m) {
        compareWindow(m, 0, current->image.head[m], now.head[m]);
        compareWindow(m, ImageSnapshot::tailStart(m), current->image.tail[m], now.tail[m]);
    }
}

void checkFrame(const SendFrame &frame)
{
    Run &r = *current;
    if (frame.sendLength < 0 || frame.sendLength > frame.bytes.size())
        fail("a frame asks to send more bytes than it holds");
    if (isAttachRequest(frame))
        return;
    const PlcVar &v = frame.var;
    if (v.direction == 1) // the write builders may show it in the image
        allowChange(v.memType, v.address, qMax<qint64>(v.count, v.data.size()));
    if (frame.bytes == r.lastChecked)
        return; // the same frame again, after a failed reply
    r.lastChecked = frame.bytes;
    if ((v.text1 == kTagWrite || v.text1 == kTagRead || v.text1 == kTagDirect)
        && !r.handedOver.contains(tuple(v.memType, v.address, v.count)))
        fail("a request the host never handed over went out");
    const std::string wrong = r.probe->check(frame, r.info);
    if (!wrong.empty())
        fail(wrong);
}

void cycleStep(FuzzInput &in)
{
    Run &r = *current;
    SendFrame *frame = ComCommunication();
    if (!frame) {
        QByteArray stray = in.bytes(in.byte() % 8);
        DataCom(&stray, stray.size()); // nothing queued: must change nothing
        return;
    }
    checkFrame(*frame);
    const SendFrame sent = *frame;
    QByteArray reply;
    int length;
    const uint8_t kind = in.byte();
    switch (kind % 10) {
    case 0: reply = QByteArray(); length = 0; break;
    case 1: reply = goodReply(sent, in.bytes(sent.replyDataLength)).left(in.byte()); length = reply.size(); break;
    case 2: {
        reply = goodReply(sent, in.bytes(sent.replyDataLength));
        const int at = in.byte() % reply.size();
        reply[at] = char(reply.at(at) ^ 0x40);
        length = reply.size();
        break;
    }
    case 3: reply = goodReply(sent, in.bytes(sent.replyDataLength)); length = in.number(); break;
    case 4: reply = in.bytes(in.byte()); length = reply.size(); break;
    default: reply = goodReply(sent, in.bytes(sent.replyDataLength)); length = reply.size(); break;
    }
    const bool local = sent.var.deviceNo == r.info.localDevice;
    const PlcVar *result = DataCom(&reply, length);
    if (!result)
        fail("DataCom returned null");
    const bool storedRead = !isAttachRequest(sent) && sent.var.direction != 1 && local && result->result == ResultGood;
    if (storedRead && isKnownMemType(sent.var.memType)) {
        if (isBitArea(sent.var.memType))
            allowChange(sent.var.memType, 8 * (qint64(sent.var.address) / 8), 8 * qint64(sent.replyDataLength));
        else
            allowChange(sent.var.memType, sent.var.address, sent.replyDataLength / 2);
    }
}

void listCall(FuzzInput &in)
{
    Run &r = *current;
    switch (in.byte() % 4) {
    case 0: {
        PlcVar v = requestFrom(in, kTagWrite, 1);
        const bool force = in.byte() % 4 == 0;
        const int before = AddListWriteVar(nullptr, 0);
        const int after = AddListWriteVar(&v, force ? 1 : 0);
        if (after > before) {
            r.handedOver.insert(tuple(v.memType, v.address, v.count));
            if (force || before < 2)
                ++r.forced;
        } else {
            r.handedOver.insert(tuple(v.memType, v.address, v.count)); // may have updated an entry in place
        }
        checkCaps(after, 0);
        break;
    }
    case 1: {
        PlcVar v = requestFrom(in, kTagRead, 0);
        r.handedOver.insert(tuple(v.memType, v.address, v.count));
        AddListReadVar(&v);
        break;
    }
    case 2: {
        const bool direct = in.byte() % 3 == 0;
        PlcVar v = requestFrom(in, direct ? kTagDirect : kTagOnce, 0);
        if (direct)
            r.handedOver.insert(tuple(v.memType, v.address, v.count));
        const int size = AddListOnceReadVar(&v, direct ? 1 : 0);
        if (direct)
            ++r.direct;
        checkCaps(0, size);
        break;
    }
    case 3: {
        std::vector<ReadItem> records(1 + in.byte() % 4);
        QList<ReadItem *> items;
        for (ReadItem &item : records) {
            item.memType = quint8(memTypeFrom(in));
            item.addressText = addressText(in);
            item.text1 = kTagPlan;
            item.count = countFrom(in, true);
            items << &item;
        }
        if (in.byte() % 8 == 0)
            items << nullptr;
        ReCreatReadVarList(&items);
        break;
    }
    }
}

void registerCall(FuzzInput &in)
{
    Run &r = *current;
    const int memType = memTypeFrom(in);
    const QString text = addressText(in);
    const int count = countFrom(in, true);
    QByteArray values = in.bytes(in.byte() % 40);
    if (in.byte() % 2) {
        GetRegisterData(0, memType, text, 0, &values, count);
        return;
    }
    const int index = text.toInt() - 1;
    const int result = SetRegisterData(kTagSet, memType, text, in.byte() % 3, &values, count, in.byte() % 14, 0);
    if (index >= 0)
        allowChange(memType, index, qMax<qint64>(count, values.size()));
    if (r.info.writeMode == 2)
        checkCaps(result, 0);
}

void changeLink(FuzzInput &in)
{
    ComInfo &info = current->info;
    switch (in.byte() % 6) {
    case 0: info.sumFraming = !info.sumFraming; break;
    case 1: info.multiStation = !info.multiStation; break;
    case 2: info.localDevice = in.byte() % 2; break;
    case 3: info.blockSize = in.byte() % 8 == 0 ? -int(in.byte()) : in.byte() % 130; break;
    case 4: info.writeMode = in.byte() % 3 ? 2 : in.byte() % 3; break;
    case 5: RegistCallBackFuncIntf(in.byte() % 2 ? readInCallback : nullptr, 0); break;
    }
    current->lastChecked.clear();
}

void nullCalls(FuzzInput &in)
{
    switch (in.byte() % 6) {
    case 0: checkCaps(AddListWriteVar(nullptr, in.byte()), 0); break;
    case 1: AddListReadVar(nullptr); break;
    case 2: AddListOnceReadVar(nullptr, in.byte() % 2); break;
    case 3: ReCreatReadVarList(nullptr); break;
    case 4: GetRegisterData(0, memTypeFrom(in), QStringLiteral("1"), 0, nullptr, countFrom(in)); break;
    case 5: {
        SetRegisterData(QString(), memTypeFrom(in), QStringLiteral("1"), 0, nullptr, countFrom(in), 0, 0);
        ComInfo *kept = SetComInfo(nullptr);
        if (kept)
            fail("SetComInfo(nullptr) returned a record");
        break;
    }
    }
}

// Before any SetComInfo every export refuses and nothing is queued.
void beforeConfiguration(FuzzInput &in)
{
    for (int n = in.byte() % 8; n > 0; --n) {
        PlcVar v = requestFrom(in, kTagWrite, in.byte() % 2);
        QList<ReadItem *> none;
        QByteArray values = in.bytes(4);
        const int results[] = {AddListWriteVar(&v, in.byte() % 2), AddListReadVar(&v), AddListOnceReadVar(&v, 1),
                               AddListOnceReadVar(&v, 0), ReCreatReadVarList(&none),
                               GetRegisterData(0, v.memType, v.text2, 0, &values, v.count),
                               SetRegisterData(QString(), v.memType, v.text2, 0, &values, v.count, 0, 0)};
        for (int result : results)
            if (result != 0)
                fail("an export accepted a call before SetComInfo");
        if (ComCommunication())
            fail("a frame before SetComInfo");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static WireProbe probe;
    probe.reset();
    FuzzInput in(data, size);
    Run run;
    run.probe = &probe;
    current = &run;

    const uint8_t flags = in.byte();
    if (size == 0)
        return 0;
    if (!configuredOnce && (flags & 0x80))
        beforeConfiguration(in);
    configuredOnce = true;
    resetDriver(run.info);
    run.image = ImageSnapshot::take();

    run.info = ComInfo{};
    run.info.sumFraming = flags & 1;
    run.info.multiStation = (flags >> 1) & 1 && (flags >> 2) & 1; // a quarter of the runs
    run.info.localDevice = 0;
    run.info.writeMode = (flags & 0x08) ? 0 : 2;
    run.info.retryLimit = (flags >> 4) & 3;
    run.info.blockSize = 1 + in.byte() % 40;
    run.info.defaultStation = 1;
    run.info.hostHandle = 9;
    SetComInfo(&run.info);
    if (flags & 0x40)
        RegistCallBackFuncIntf(readInCallback, 0);

    for (int steps = 0; !in.empty() && steps < kMaxSteps; ++steps) {
        const uint8_t op = in.byte();
        if (op < 100)
            cycleStep(in);
        else if (op < 170)
            listCall(in);
        else if (op < 210)
            registerCall(in);
        else if (op < 235)
            changeLink(in);
        else
            nullCalls(in);
    }
    checkImage();
    current = nullptr;
    // Leave nothing queued: what an input allocates it frees, so that the
    // fuzzer's leak check stays quiet.
    resetDriver(run.info);
    return 0;
}
