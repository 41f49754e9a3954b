// libmodbus's modbus_read_registers of 10 registers with no line, beside the
// driver's exchange of a 10-word read (exportsbench.cpp's exchangeRead): the
// same work of a master, framing a request and judging and storing its reply,
// without the kernel. The context's descriptor is a line of our own: this
// binary's read(), write() and select() answer for that one descriptor
// (the request is taken, a good reply handed out), every other descriptor
// goes to the C library. libmodbus calls them through the dynamic linker, so
// it meets these.
#include "countingalloc.h"
#include "fixediterations.h"

#include <benchmark/benchmark.h>

#include <modbus.h>

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

constexpr int registers = 10;

// The descriptor the context takes for its line, and the reply it reads back.
struct CannedLine {
    int fd = -1;
    unsigned char reply[5 + 2 * registers] = {};
    size_t at = sizeof reply;   // nothing to read until a request is written
};
CannedLine canned;

uint16_t modbusCrc(const unsigned char *bytes, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

void fillReply()
{
    unsigned char *r = canned.reply;
    r[0] = 1;                // slave
    r[1] = 3;                // read holding registers
    r[2] = 2 * registers;    // byte count
    for (int i = 0; i < registers; ++i) {
        r[3 + 2 * i] = 0;
        r[4 + 2 * i] = static_cast<unsigned char>(100 + i);
    }
    const uint16_t crc = modbusCrc(r, sizeof canned.reply - 2);
    r[sizeof canned.reply - 2] = static_cast<unsigned char>(crc & 0xFF);   // low byte first
    r[sizeof canned.reply - 1] = static_cast<unsigned char>(crc >> 8);
}

template <typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void modbusReadRegisters10(benchmark::State &state)
{
    fillReply();
    canned.fd = open("/dev/null", O_RDWR);
    modbus_t *ctx = modbus_new_rtu("/dev/null", 19200, 'O', 8, 1);
    if (canned.fd < 0 || !ctx) {
        state.SkipWithError("no libmodbus context");
        return;
    }
    modbus_set_slave(ctx, 1);
    modbus_set_socket(ctx, canned.fd);
    uint16_t values[registers] = {};
    int good = 0;
    const AllocMeter meter;
    for (auto _ : state)
        good += modbus_read_registers(ctx, 0, registers, values) == registers;
    const AllocCount count = meter.now();
    state.counters["allocs"] = benchmark::Counter(double(count.calls), benchmark::Counter::kAvgIterations);
    state.counters["alloc_bytes"] = benchmark::Counter(double(count.bytes), benchmark::Counter::kAvgIterations);
    modbus_free(ctx);
    close(canned.fd);
    canned.fd = -1;
    if (good != int(state.iterations()))
        state.SkipWithError("a read failed");
}

} // namespace

// Google Benchmark may read and write to itself; only the canned descriptor is ours.
// Default visibility: libmodbus, which calls these, binds to the ones a binary exports.
#define SNPXBENCH_INTERPOSED extern "C" __attribute__((visibility("default")))
SNPXBENCH_INTERPOSED ssize_t write(int fd, const void *bytes, size_t n)
{
    if (fd >= 0 && fd == canned.fd) {
        canned.at = 0;   // the request is out: its reply is there to read
        return static_cast<ssize_t>(n);
    }
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    return real(fd, bytes, n);
}

SNPXBENCH_INTERPOSED ssize_t read(int fd, void *bytes, size_t n)
{
    if (fd >= 0 && fd == canned.fd) {
        const size_t left = sizeof canned.reply - canned.at;
        const size_t take = n < left ? n : left;
        std::memcpy(bytes, canned.reply + canned.at, take);
        canned.at += take;
        return static_cast<ssize_t>(take);
    }
    static const auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    return real(fd, bytes, n);
}

SNPXBENCH_INTERPOSED int select(int nfds, fd_set *readable, fd_set *writable, fd_set *failed, timeval *timeout)
{
    if (canned.fd >= 0 && nfds == canned.fd + 1 && readable && FD_ISSET(canned.fd, readable))
        return canned.at < sizeof canned.reply ? 1 : 0;
    static const auto real = next<int (*)(int, fd_set *, fd_set *, fd_set *, timeval *)>("select");
    return real(nfds, readable, writable, failed, timeout);
}

BENCHMARK(modbusReadRegisters10)->Apply(fixedIterations);
