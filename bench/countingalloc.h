// Counts the heap allocations of the calling thread. The bench binary
// replaces malloc and its relatives, so every allocation counts: the driver's,
// Qt's containers' and operator new's, which all end in malloc.
#ifndef SNPXBENCH_COUNTINGALLOC_H
#define SNPXBENCH_COUNTINGALLOC_H

#include <cstddef>
#include <cstdint>

struct AllocCount {
    std::uint64_t calls = 0;   // malloc, calloc, realloc and the aligned forms
    std::uint64_t bytes = 0;   // bytes asked for
};

// This thread's totals since it started.
AllocCount threadAllocations();

// The allocations of this thread between construction and now().
class AllocMeter {
public:
    AllocMeter() : start(threadAllocations()) {}
    AllocCount now() const
    {
        const AllocCount end = threadAllocations();
        return {end.calls - start.calls, end.bytes - start.bytes};
    }

private:
    AllocCount start;
};

#endif
