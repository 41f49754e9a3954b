// The driver as a host meets it: every figure here goes through the C
// exports of the shared library, against its one driver object, with no line.
// Each benchmark first brings that object into a known state.
#include "countingalloc.h"
#include "fixediterations.h"
#include "framebytes.h"

#include "snpxdriver.h"

#include <benchmark/benchmark.h>

#include <QtCore/QVector>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

// The driver keeps the record's address for good: one record for the process.
ComInfo &linkRecord()
{
    static ComInfo info{};
    return info;
}

ComInfo &freshLink(int blockSize, bool sumFraming = false)
{
    ComInfo &info = linkRecord();
    info = ComInfo{};
    info.blockSize = blockSize;
    info.defaultStation = 1;
    info.retryLimit = 2;
    info.localDevice = 1;
    info.sumFraming = sumFraming ? 1 : 0;
    info.writeMode = 2;
    info.cycleLimit = 1;
    return info;
}

QByteArray replyTo(const SendFrame &frame, const ComInfo &info)
{
    return info.needAttach == 1 && info.sumFraming == 0 ? attachReply() : goodReply(frame);
}

void exchangeOnce(const ComInfo &info)
{
    if (SendFrame *frame = ComCommunication()) {
        const QByteArray reply = replyTo(*frame, info);
        DataCom(const_cast<QByteArray *>(&reply), reply.size());
    }
}

QList<ReadItem *> pointersTo(std::vector<ReadItem> &items)
{
    QList<ReadItem *> list;
    list.reserve(int(items.size()));
    for (ReadItem &item : items)
        list.append(&item);
    return list;
}

ReadItem readItem(int memType, int address, int count)
{
    ReadItem item;
    item.memType = quint8(memType);
    item.addressText = QString::number(address);
    item.count = count;
    return item;
}

// Makes one screen variable the whole read plan. The driver copies what it
// keeps, so the item may go once the plan is made.
void planOnly(int memType, int address, int count)
{
    std::vector<ReadItem> items{readItem(memType, address, count)};
    QList<ReadItem *> list = pointersTo(items);
    ReCreatReadVarList(&list);
}

// Hands the driver `info` and leaves it attached, with nothing in flight,
// nothing queued, an empty read plan and a last exchange that succeeded.
void resetDriver(ComInfo &info)
{
    static QList<ReadItem *> none;
    const int retries = info.retryLimit;
    info.retryLimit = 0;
    SetComInfo(&info);
    ReCreatReadVarList(&none);
    // A request given up drops its frames and purges the write and one-shot queues.
    for (int i = 0; i < 8; ++i) {
        SendFrame *frame = ComCommunication();
        if (!frame)
            break;
        if (info.needAttach == 1 && info.sumFraming == 0) {
            const QByteArray reply = attachReply();
            DataCom(const_cast<QByteArray *>(&reply), reply.size());
        } else {
            DataCom(nullptr, 0);
        }
    }
    planOnly(MemR, 1, 1);
    exchangeOnce(info);
    ReCreatReadVarList(&none);
    info.retryLimit = retries;
}

void reportAllocations(benchmark::State &state, const AllocCount &count, const char *per = "allocs")
{
    state.counters[per] = benchmark::Counter(double(count.calls), benchmark::Counter::kAvgIterations);
    state.counters["alloc_bytes"] = benchmark::Counter(double(count.bytes), benchmark::Counter::kAvgIterations);
}

// One cyclic read exchange: ComCommunication builds the frame, DataCom
// judges the reply and stores it into the image.
void runReadExchanges(benchmark::State &state, ComInfo &info, int words)
{
    resetDriver(info);
    planOnly(MemR, 1, words);
    SendFrame *first = ComCommunication();
    if (!first) {
        state.SkipWithError("no read frame");
        return;
    }
    QByteArray reply = goodReply(*first);
    int good = 0;
    const AllocMeter meter;
    for (auto _ : state) {
        ComCommunication();
        good += DataCom(&reply, reply.size())->result == ResultGood;
    }
    reportAllocations(state, meter.now());
    if (good != int(state.iterations()))
        state.SkipWithError("a reply was not taken as good");
}

void exchangeRead(benchmark::State &state)
{
    const int words = int(state.range(0));
    runReadExchanges(state, freshLink(std::max(words, 32)), words);
}
BENCHMARK(exchangeRead)->ArgName("words")->Arg(10)->Arg(64)->Apply(fixedIterations);

void exchangeSumRead(benchmark::State &state)
{
    runReadExchanges(state, freshLink(32, true), 10);
}
BENCHMARK(exchangeSumRead)->Apply(fixedIterations);

PlcVar writeRequest(int memType, int address, int count)
{
    PlcVar w;
    w.direction = 1;
    w.deviceNo = 1;
    w.station = 1;
    w.memType = memType;
    w.address = address;
    w.text2 = QString::number(address + 1);
    w.count = count;
    w.data = isBitMemType(memType) ? QByteArray(count, '\1') : QByteArray(2 * count, '\x5A');
    return w;
}

// One write request: queued with AddListWriteVar, then its frame or frames
// (two for a multi-word write) each built and answered.
void exchangeWrite(benchmark::State &state)
{
    ComInfo &info = freshLink(64);
    resetDriver(info);
    const int count = int(state.range(1));
    PlcVar write = writeRequest(int(state.range(0)), 4, count);
    // The replies of one request, in frame order, built before timing.
    QVector<QByteArray> replies;
    AddListWriteVar(&write, 0);
    while (SendFrame *frame = ComCommunication()) {
        replies.append(goodReply(*frame));
        DataCom(&replies.last(), replies.last().size());
    }
    int frames = 0;
    const AllocMeter meter;
    for (auto _ : state) {
        AddListWriteVar(&write, 0);
        int k = 0;
        while (ComCommunication()) {
            DataCom(&replies[k], replies[k].size());
            ++k;
        }
        frames += k;
    }
    reportAllocations(state, meter.now());
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(exchangeWrite)
    ->ArgNames({"memType", "count"})->Args({MemR, 1})->Args({MemR, 64})->Args({MemM, 1})->Apply(fixedIterations);

// ComCommunication while its frame waits for a reply: it returns the same frame.
void waitingFrame(benchmark::State &state)
{
    ComInfo &info = freshLink(32);
    resetDriver(info);
    planOnly(MemR, 1, 10);
    const SendFrame *first = ComCommunication();
    bool same = true;
    const AllocMeter meter;
    for (auto _ : state)
        same &= ComCommunication() == first;
    reportAllocations(state, meter.now());
    if (!same)
        state.SkipWithError("the waiting frame changed");
    exchangeOnce(info);
}
BENCHMARK(waitingFrame)->Apply(fixedIterations);

enum class ItemOrder { InOrder, Shuffled, Random };

// n screen variables. In order and shuffled: the same variables, %R words
// and %M bits at rising addresses; random: any area, address and count.
std::vector<ReadItem> screenOf(int n, ItemOrder order)
{
    std::vector<ReadItem> items;
    items.reserve(size_t(n));
    std::mt19937 random(20261230u);
    if (order == ItemOrder::Random) {
        for (int i = 0; i < n; ++i) {
            const int memType = int(random() % MemTypeCount);
            const int capacity = isBitMemType(memType) ? 256 : 10000;
            items.push_back(readItem(memType, 1 + int(random() % capacity), 1 + int(random() % 16)));
        }
        return items;
    }
    const int words = n - n / 4;
    for (int i = 0; i < words; ++i)
        items.push_back(readItem(MemR, 1 + int(qint64(i) * 32000 / words), 1 + i % 4));
    for (int i = words; i < n; ++i)
        items.push_back(readItem(MemM, 1 + int(qint64(i - words) * 9900 / (n - words)), 1 + i % 8));
    if (order == ItemOrder::Shuffled)
        std::shuffle(items.begin(), items.end(), random);
    return items;
}

void planFromScreen(benchmark::State &state, ItemOrder order)
{
    ComInfo &info = freshLink(32);
    resetDriver(info);
    const int n = int(state.range(0));
    std::vector<ReadItem> items = screenOf(n, order);
    QList<ReadItem *> list = pointersTo(items);
    int blocks = 0;
    const AllocMeter meter;
    for (auto _ : state)
        blocks = ReCreatReadVarList(&list);
    reportAllocations(state, meter.now());
    state.counters["blocks"] = blocks;
    state.SetComplexityN(n);
    static QList<ReadItem *> none;
    ReCreatReadVarList(&none);
}
BENCHMARK_CAPTURE(planFromScreen, inOrder, ItemOrder::InOrder)
    ->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond)->Complexity()->Apply(fixedIterations);
BENCHMARK_CAPTURE(planFromScreen, shuffled, ItemOrder::Shuffled)
    ->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond)->Complexity()->Apply(fixedIterations);
BENCHMARK_CAPTURE(planFromScreen, random, ItemOrder::Random)
    ->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond)->Complexity()->Apply(fixedIterations);

// A screen sets 1,000 %R words: write mode 2 cuts them into queued writes of
// one block each. Repeated, the pieces replace their queued twins.
void setRegisterData1000(benchmark::State &state)
{
    ComInfo &info = freshLink(32);
    resetDriver(info);
    QByteArray values(2000, '\x11');
    const QString text = QStringLiteral("%R1");
    const QString address = QStringLiteral("1");
    int queued = 0;
    const AllocMeter meter;
    for (auto _ : state)
        queued = SetRegisterData(text, MemR, address, 1, &values, 1000, 0, 0);
    reportAllocations(state, meter.now());
    state.counters["queued"] = queued;
    resetDriver(info);
}
BENCHMARK(setRegisterData1000)->Unit(benchmark::kMicrosecond)->Apply(fixedIterations);

// A reset driver with n one-word writes queued, each for its own target.
ComInfo &withQueuedWrites(int n)
{
    ComInfo &info = freshLink(32);
    resetDriver(info);
    for (int i = 0; i < n; ++i) {
        PlcVar w = writeRequest(MemR, 100 + 2 * i, 1);
        AddListWriteVar(&w, 0);
    }
    return info;
}

// A write for the target of the last of 1,000 queued writes: the whole queue
// is searched before it takes that entry's place.
void addListWriteVarReplace(benchmark::State &state)
{
    ComInfo &info = withQueuedWrites(1000);
    PlcVar w = writeRequest(MemR, 100 + 2 * 999, 1);
    int size = 0;
    const AllocMeter meter;
    for (auto _ : state)
        size = AddListWriteVar(&w, 0);
    reportAllocations(state, meter.now());
    state.counters["queue"] = size;
    resetDriver(info);
}
BENCHMARK(addListWriteVarReplace)->Apply(fixedIterations);

// A write for a new target onto 1,000 queued ones; outside the timing one
// write is sent and answered so that the queue stays at 1,000.
void addListWriteVarAppend(benchmark::State &state)
{
    ComInfo &info = withQueuedWrites(1000);
    int next = 0;
    int size = 0;
    AllocCount allocs;
    for (auto _ : state) {
        PlcVar w = writeRequest(MemR, 5000 + (next++ % 20000), 1);
        const AllocMeter meter;
        size = AddListWriteVar(&w, 0);
        const AllocCount c = meter.now();
        state.PauseTiming();
        allocs.calls += c.calls;
        allocs.bytes += c.bytes;
        while (AddListWriteVar(nullptr, 0) > 1000)
            exchangeOnce(info);
        state.ResumeTiming();
    }
    reportAllocations(state, allocs);
    state.counters["queue"] = size;
    resetDriver(info);
}
BENCHMARK(addListWriteVarAppend)->Apply(fixedIterations);

void getRegisterData64(benchmark::State &state)
{
    ComInfo &info = freshLink(64);
    resetDriver(info);
    QByteArray values(128, '\0');
    const QString address = QStringLiteral("1");
    int ok = 0;
    const AllocMeter meter;
    for (auto _ : state)
        ok += GetRegisterData(0, MemR, address, 0, &values, 64);
    reportAllocations(state, meter.now());
    if (ok != int(state.iterations()))
        state.SkipWithError("GetRegisterData refused");
}
BENCHMARK(getRegisterData64)->Apply(fixedIterations);

// The same while a communication thread runs 64-word read exchanges of the
// same words flat out, storing into the image under the lock that the reads take.
void getRegisterData64Busy(benchmark::State &state)
{
    ComInfo &info = freshLink(64);
    resetDriver(info);
    planOnly(MemR, 1, 64);
    SendFrame *first = ComCommunication();
    QByteArray reply = goodReply(*first);
    std::atomic<bool> stop{false};
    std::atomic<long long> exchanges{0};
    std::thread comm([&] {
        long long n = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            ComCommunication();
            DataCom(&reply, reply.size());
            ++n;
        }
        exchanges = n;
    });
    QByteArray values(128, '\0');
    const QString address = QStringLiteral("1");
    const AllocMeter meter;
    for (auto _ : state)
        GetRegisterData(0, MemR, address, 0, &values, 64);
    reportAllocations(state, meter.now());
    stop = true;
    comm.join();
    state.counters["exchanges_per_s"] = benchmark::Counter(double(exchanges.load()), benchmark::Counter::kIsRate);
    resetDriver(info);
}
BENCHMARK(getRegisterData64Busy)->UseRealTime();

} // namespace
