// The pure layers alone: the block check, frame builders and the planner.
// What a host meets through the exports is in exportsbench.cpp.
#include "bcc.h"
#include "frames.h"
#include "readplanner.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Spreads the items over 12 memory types, addresses 1 to 7000 and counts 1 to 20, the same on
// every run. Item 13 gets type 1, address 482 and count 14. The addresses repeat only after 7000
// items.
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
        benchmark::DoNotOptimize(computeBcc(bytes.constData(), bytes.size()));
    // Lets the library report a throughput in bytes beside the time per call.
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
    // Two bytes for each of the 123 words, so the data must change along with `count`.
    v.data = QByteArray(246, '\1');
    for (auto _ : state)
        benchmark::DoNotOptimize(buildWriteFrames(v));
}
BENCHMARK(buildMultiWordWrite);

static void planScreen(benchmark::State &state)
{
    std::vector<ReadItem> items = screenItems(int(state.range(0)));
    // The list points into `items`, which must neither grow nor go away while the planner runs.
    // Both are built before the loop, leaving only the planning timed.
    QList<ReadItem *> list;
    for (ReadItem &i : items)
        list << &i;
    PlanSettings settings;
    settings.blockSize = 32;
    for (auto _ : state)
        benchmark::DoNotOptimize(planReadBlocks(list, settings));
}
BENCHMARK(planScreen)->Arg(100)->Arg(1000);

BENCHMARK_MAIN();
