// Replaces the C allocator's entry points in this binary; the shared
// libraries (the driver, Qt, the C++ runtime) bind to these too. The counts
// are per thread so that a second thread in a benchmark does not blur them.
#include "countingalloc.h"

#include <cerrno>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
}

namespace {

// Initial-exec TLS: touching it allocates nothing, so it is safe inside malloc.
thread_local AllocCount counts __attribute__((tls_model("initial-exec")));

inline void note(size_t size)
{
    ++counts.calls;
    counts.bytes += size;
}

} // namespace

AllocCount threadAllocations() { return counts; }

extern "C" {

void *malloc(size_t size)
{
    note(size);
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    note(count * size);
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size)
{
    note(size);
    return __libc_realloc(pointer, size);
}

void free(void *pointer) { __libc_free(pointer); }

void *memalign(size_t alignment, size_t size)
{
    note(size);
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    note(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    note(size);
    void *p = __libc_memalign(alignment, size);
    if (!p && size != 0)
        return ENOMEM;
    *out = p;
    return 0;
}

} // extern "C"
