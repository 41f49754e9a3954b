// SNPX_BENCH_ITERATIONS fixes a benchmark's iteration count, so that
// instruction counts under callgrind divide by a known number.
#ifndef SNPXBENCH_FIXEDITERATIONS_H
#define SNPXBENCH_FIXEDITERATIONS_H

#include <benchmark/benchmark.h>

#include <cstdlib>

inline void fixedIterations(benchmark::internal::Benchmark *b)
{
    const char *text = std::getenv("SNPX_BENCH_ITERATIONS");
    const long n = text ? std::strtol(text, nullptr, 10) : 0;
    if (n > 0)
        b->Iterations(n);
}

#endif
