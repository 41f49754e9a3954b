// Four screen threads use the list and register exports at random while the
// communication thread runs the cycle against the simulated PLC, replies
// faulted now and then. Under ThreadSanitizer (the tsan preset) any race or
// lock-order inversion is reported; in every build a deadlock is caught by
// the watchdog and every capped list must stay within its cap.
#include "simlink.h"

#include <gtest/gtest.h>

#include <QtCore/QByteArray>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kQueueCap = 1024;  // writes and one-shot reads, neither forced nor direct
constexpr int kScreenThreads = 4;

double stressSeconds()
{
    const char *text = std::getenv("SNPX_STRESS_SECONDS");
    const double seconds = text ? std::atof(text) : 0;
    return seconds > 0 ? seconds : 3;
}

std::atomic<int> callbackReads{0};

void SNPX_CALL readImageInCallback(int, int, int, int)
{
    // The callback runs with the list lock held; reading the image is allowed there.
    QByteArray values;
    GetRegisterData(0, MemR, QStringLiteral("1"), 0, &values, 8);
    callbackReads.fetch_add(1, std::memory_order_relaxed);
}

struct Caps {
    std::atomic<int> worstWrite{0}, worstOnce{0};
    void note(std::atomic<int> &worst, int size)
    {
        int seen = worst.load();
        while (size > seen && !worst.compare_exchange_weak(seen, size)) {
        }
    }
};

// Requests stay inside small windows so that de-duplication, the cap and the
// image all get exercised.
PlcVar randomRequest(std::mt19937 &random, int direction)
{
    static const int memTypes[] = {MemI, MemQ, MemM, MemT, MemAI, MemAQ, MemR};
    PlcVar v;
    v.hostId0 = int(random() % 12);
    v.hostId1 = int(random() % 4);
    v.direction = direction;
    v.memType = memTypes[random() % 7];
    const int address = int(random() % 200);
    v.address = address;
    v.text2 = QString::number(address + 1);
    v.count = 1 + int(random() % 8);
    v.data = QByteArray(2 * v.count, char(random()));
    return v;
}

void screenThread(unsigned seed, std::atomic<bool> &stop, Caps &caps, std::atomic<quint64> &calls)
{
    std::mt19937 random(seed);
    std::vector<ReadItem> records(6);
    while (!stop.load(std::memory_order_relaxed)) {
        switch (random() % 6) {
        case 0: {
            PlcVar v = randomRequest(random, 1);
            caps.note(caps.worstWrite, AddListWriteVar(&v, 0));
            break;
        }
        case 1: {
            PlcVar v = randomRequest(random, 0);
            caps.note(caps.worstOnce, AddListOnceReadVar(&v, 0));
            break;
        }
        case 2: {
            QList<ReadItem *> items;
            for (ReadItem &r : records) {
                r.memType = quint8(random() % 12);
                r.addressText = QString::number(1 + random() % 300);
                r.count = 1 + int(random() % 40);
                items << &r;
            }
            ReCreatReadVarList(&items);
            break;
        }
        case 3: {
            PlcVar v = randomRequest(random, 0);
            AddListReadVar(&v);
            break;
        }
        case 4: {
            QByteArray values;
            GetRegisterData(0, int(random() % 12), QString::number(1 + random() % 300), 0, &values,
                            1 + int(random() % 32));
            break;
        }
        case 5: {
            const int count = 1 + int(random() % 6);
            QByteArray values(2 * count, char(random()));
            caps.note(caps.worstWrite, SetRegisterData(QString(), int(random() % 12),
                                                       QString::number(1 + random() % 300), 1, &values, count,
                                                       int(random() % 12), 0));
            break;
        }
        }
        calls.fetch_add(1, std::memory_order_relaxed);
    }
}

TEST(Stress, ScreenThreadsAndTheCycleShareTheDriverSafely)
{
    PlcSimulator simulator;
    ComInfo info;
    openLink(info, 16);
    RegistCallBackFuncIntf(readImageInCallback, 0);

    SimLink link(simulator, info);
    FaultRates faults;
    faults.drop = faults.corrupt = faults.truncate = faults.append = faults.delay = 0.03;
    faults.rejectAttach = 0.1;
    link.setFaults(faults, 7);

    std::atomic<bool> stop{false};
    std::atomic<quint64> exchanges{0}, calls{0};
    Caps caps;
    std::thread communication([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            if (link.exchange())
                exchanges.fetch_add(1, std::memory_order_relaxed);
            else
                std::this_thread::yield();
        }
    });
    std::vector<std::thread> screens;
    for (int i = 0; i < kScreenThreads; ++i)
        screens.emplace_back(screenThread, 100u + unsigned(i), std::ref(stop), std::ref(caps), std::ref(calls));

    // The watchdog: both sides must keep moving, or a lock is stuck.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    quint64 lastExchanges = 0, lastCalls = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const quint64 e = exchanges.load(), c = calls.load();
        if (e != lastExchanges && c != lastCalls)
            lastProgress = std::chrono::steady_clock::now();
        lastExchanges = e;
        lastCalls = c;
        if (std::chrono::steady_clock::now() - lastProgress > std::chrono::seconds(20)) {
            std::fprintf(stderr, "no progress for 20 s: a deadlock (exchanges %llu, calls %llu)\n",
                         static_cast<unsigned long long>(e), static_cast<unsigned long long>(c));
            std::abort();
        }
    }
    stop = true;
    communication.join();
    for (std::thread &t : screens)
        t.join();

    std::printf("stress: %.1f s, %llu exchanges, %llu screen calls, %d callback reads, "
                "largest write queue %d, largest one-shot queue %d\n",
                stressSeconds(), static_cast<unsigned long long>(exchanges.load()),
                static_cast<unsigned long long>(calls.load()), callbackReads.load(), caps.worstWrite.load(),
                caps.worstOnce.load());
    EXPECT_GT(exchanges.load(), 0u);
    EXPECT_LE(caps.worstWrite.load(), kQueueCap);
    EXPECT_LE(caps.worstOnce.load(), kQueueCap);
    EXPECT_LE(AddListWriteVar(nullptr, 0), kQueueCap);
    RegistCallBackFuncIntf(nullptr, 0);
}

} // namespace
