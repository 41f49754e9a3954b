// Costs of the driver's work per exchange and per host call, without a line.
#include "bcc.h"
#include "frames.h"
#include "readplanner.h"
#include "vantrel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

QByteArray goodReply(const SendFrame &frame)
{
    if (frame.replyLength == 24 && frame.bytes[10] == 0) {
        QByteArray r(24, '\0');
        r[0] = 0x1B;
        r[23] = 0x69;
        return r;
    }
    QByteArray r(frame.replyLength, '\x5A');
    r[0] = 0x1B;
    r[r.size() - 1] = char(computeBcc(r.constData(), quint16(r.size() - 1)));
    return r;
}

std::vector<ReadItem> screenItems(int n)
{
    std::vector<ReadItem> items(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        items[size_t(i)].memType = quint8(i % 12);
        items[size_t(i)].addressText = QString::number(1 + (i * 37) % 7000);
        items[size_t(i)].count = 1 + i % 20;
    }
    return items;
}

} // namespace

static void computeBcc254(benchmark::State &state)
{
    const QByteArray bytes(254, '\x33');
    for (auto _ : state)
        benchmark::DoNotOptimize(computeBcc(bytes.constData(), quint16(bytes.size())));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(computeBcc254);

static void buildWordRead(benchmark::State &state)
{
    PlcVar v;
    v.memType = MemR;
    v.count = 32;
    for (auto _ : state)
        benchmark::DoNotOptimize(buildReadFrame(v));
}
BENCHMARK(buildWordRead);

static void buildMultiWordWrite(benchmark::State &state)
{
    PlcVar v;
    v.memType = MemR;
    v.count = 123;
    v.direction = 1;
    v.data = QByteArray(246, '\1');
    for (auto _ : state)
        benchmark::DoNotOptimize(buildWriteFrames(v));
}
BENCHMARK(buildMultiWordWrite);

static void planScreen(benchmark::State &state)
{
    std::vector<ReadItem> items = screenItems(int(state.range(0)));
    QList<ReadItem *> list;
    for (ReadItem &i : items)
        list << &i;
    PlanSettings settings;
    settings.blockSize = 32;
    for (auto _ : state)
        benchmark::DoNotOptimize(planReadBlocks(list, settings));
}
BENCHMARK(planScreen)->Arg(100)->Arg(1000);

// One exchange of a cyclic read: choose and build, then judge and store the reply.
static void pollExchange(benchmark::State &state)
{
    auto driver = std::make_unique<Vantrel>();
    ComInfo info{};
    info.blockSize = int(state.range(0));
    info.retryLimit = 2;
    info.localDevice = 1;
    driver->setComInfo(&info);
    std::vector<ReadItem> items = screenItems(200);
    QList<ReadItem *> list;
    for (ReadItem &i : items)
        list << &i;
    driver->reCreatReadVarList(&list);
    QByteArray reply;
    for (auto _ : state) {
        SendFrame *frame = driver->comCommunication();
        reply = goodReply(*frame);
        benchmark::DoNotOptimize(driver->dataCom(&reply, reply.size()));
    }
}
BENCHMARK(pollExchange)->Arg(8)->Arg(64);

// A screen reading 100 words while the line runs.
static void getRegisterWords(benchmark::State &state)
{
    auto driver = std::make_unique<Vantrel>();
    ComInfo info{};
    driver->setComInfo(&info);
    QByteArray values;
    const QString address = QStringLiteral("1");
    for (auto _ : state)
        benchmark::DoNotOptimize(driver->getRegisterData(MemR, address, &values, 100));
}
BENCHMARK(getRegisterWords);

BENCHMARK_MAIN();
