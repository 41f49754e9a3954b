// The floor of a paced line: what a master and a responder that do nothing
// but move the bytes reach when the responder keeps the line's time. The
// master writes a 24-byte request and reads a 35-byte reply with plain
// blocking calls over a pseudo-terminal pair; the responder reads the request
// and hands the reply over whole when its last byte would have arrived on a
// line of the given speed (the request's characters, then the reply's, after
// the request's first byte came). The excess of an exchange is its time
// beyond those characters' line time: what the scheduler, the kernel and the
// two programs add. scripts/bench sets the tool's excess beside this one.
//   pacedfloor [--baud B] [--n N] [--bits BITS_PER_CHAR]
#include "floorline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int requestBytes = 24;
constexpr int replyBytes = 35;
constexpr int warmup = 5;

long long nowNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void sleepUntilNs(long long deadline)
{
    timespec t{};
    t.tv_sec = deadline / 1000000000LL;
    t.tv_nsec = deadline % 1000000000LL;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

int intArg(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    const int baud = intArg(argc, argv, "--baud", 115200);
    const int n = intArg(argc, argv, "--n", 200);
    const int bits = intArg(argc, argv, "--bits", 11);   // 8 data bits, odd parity, 1 stop bit
    const long long charNs = 1000000000LL * bits / baud;
    int responder = -1;
    int device = -1;
    if (!openRawPty(&responder, &device)) {
        std::fputs("pacedfloor: no pseudo-terminal\n", stderr);
        return 1;
    }
    // A paced byte goes out at its time, not a scheduler's slack later (as the simulator does).
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    long long responderCpuNs = 0;
    std::thread peer([&] {
        prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
        char request[requestBytes];
        const std::vector<char> reply(replyBytes, '\x33');
        const long long cpuStart = nowNs(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < warmup + n; ++i) {
            if (!readExactly(responder, request, 1))
                break;
            const long long first = nowNs(CLOCK_MONOTONIC);
            if (!readExactly(responder, request + 1, requestBytes - 1))
                break;
            sleepUntilNs(first + (requestBytes + replyBytes) * charNs);
            if (!writeExactly(responder, reply.data(), replyBytes))
                break;
        }
        responderCpuNs = nowNs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    });
    const std::vector<char> request(requestBytes, '\x11');
    std::vector<char> reply(replyBytes);
    std::vector<double> excessUs;
    const long long cpuStart = nowNs(CLOCK_THREAD_CPUTIME_ID);
    bool ok = true;
    for (int i = 0; i < warmup + n && ok; ++i) {
        const long long start = nowNs(CLOCK_MONOTONIC);
        ok = writeExactly(device, request.data(), requestBytes) && readExactly(device, reply.data(), replyBytes);
        const long long took = nowNs(CLOCK_MONOTONIC) - start;
        if (i >= warmup)
            excessUs.push_back(double(took - (requestBytes + replyBytes) * charNs) / 1000.0);
    }
    const long long masterCpuNs = nowNs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    close(device);
    peer.join();
    close(responder);
    if (!ok || excessUs.empty()) {
        std::fputs("pacedfloor: an exchange failed\n", stderr);
        return 1;
    }
    std::vector<double> sorted = excessUs;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double e : excessUs)
        sum += e;
    const double mean = sum / double(excessUs.size());
    const double lineUs = double((requestBytes + replyBytes) * charNs) / 1000.0;
    std::printf("baud %d  exchanges %zu  line %.1f us  excess mean %.1f us (min %.1f, median %.1f, max %.1f)  "
                "utilisation %.2f%%  cpu per exchange: master %.1f us, responder %.1f us\n",
                baud, excessUs.size(), lineUs, mean, sorted.front(), sorted[sorted.size() / 2], sorted.back(),
                100.0 * lineUs / (lineUs + mean), double(masterCpuNs) / 1000.0 / double(warmup + n),
                double(responderCpuNs) / 1000.0 / double(warmup + n));
    return 0;
}
