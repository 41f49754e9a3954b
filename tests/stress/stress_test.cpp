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
#include <mutex>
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

// A screen's variables, planned anew at random.
struct ScreenVariables {
    std::vector<ReadItem> records = std::vector<ReadItem>(6);
    void rebuild(std::mt19937 &random)
    {
        QList<ReadItem *> items;
        for (ReadItem &r : records) {
            r.memType = quint8(random() % 12);
            r.addressText = QString::number(1 + random() % 300);
            r.count = 1 + int(random() % 40);
            items << &r;
        }
        ReCreatReadVarList(&items);
    }
};

void screenThread(unsigned seed, std::atomic<bool> &stop, Caps &caps, std::atomic<quint64> &calls)
{
    std::mt19937 random(seed);
    ScreenVariables variables;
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
        case 2:
            variables.rebuild(random);
            break;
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

std::atomic<int> notifications{0};

void SNPX_CALL countNotification(int, int, int, int)
{
    notifications.fetch_add(1, std::memory_order_relaxed);
}

void SNPX_CALL countNotificationToo(int, int, int, int)
{
    notifications.fetch_add(1, std::memory_order_relaxed);
}

// The cycle on a line without faults, with the count of SetComInfo calls
// made before each frame. The calls are counted under `asking`, and frames
// are built under it too, so the count read with a frame is exact.
struct CountedCycle {
    PlcSimulator simulator;
    std::mutex asking;
    quint64 asked = 0;                    // SetComInfo calls made
    std::atomic<quint64> attachedAfter{0};  // calls made before the last attach accepted was built
    std::atomic<quint64> framesBuilt{0};
    std::atomic<quint64> listExchanges{0};

    quint64 handOver(ComInfo &record)
    {
        std::lock_guard<std::mutex> lock(asking);
        SetComInfo(&record);
        return ++asked;
    }
    void exchange()
    {
        SendFrame *frame;
        quint64 askedBefore;
        {
            std::lock_guard<std::mutex> lock(asking);
            frame = ComCommunication();
            askedBefore = asked;
        }
        if (!frame) {
            std::this_thread::yield();
            return;
        }
        framesBuilt.fetch_add(1);
        const QByteArray request = frame->bytes.left(frame->sendLength);
        const bool attach = request.size() == 24 && request[1] == 'X' && request[10] == 0;
        // Here the frame is on the wire, and a SetComInfo may come.
        const QVector<SimReply> replies = simulator.feed(request);
        QByteArray reply = replies.isEmpty() ? QByteArray() : replies.last().bytes;
        if (DataCom(&reply, reply.size())->result == ResultGood && attach)
            attachedAfter.store(askedBefore);
        else if (!attach)
            listExchanges.fetch_add(1);
    }
};

// Spins until `done` or 20 s have passed; false on the timeout.
template <typename Done>
bool waitFor(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The host hands over its record and its callback from another thread while
// the cycle runs and a screen thread keeps one-shot reads and plans coming.
// Every SetComInfo asks for an attach, and one built after it must follow,
// also when the call comes while an earlier attach is on the wire: on a line
// without faults nothing else attaches, so a request that reply handling
// overwrote would never be answered.
TEST(Stress, RecordAndCallbackHandedOverWhileTheCycleRuns)
{
    CountedCycle cycle;
    ComInfo records[2];
    openLink(records[0], 16);
    records[1] = records[0];

    std::atomic<bool> stop{false};
    std::thread communication([&] {
        while (!stop.load(std::memory_order_relaxed))
            cycle.exchange();
    });
    std::thread screen([&] {
        std::mt19937 random(5);
        ScreenVariables variables;
        while (!stop.load(std::memory_order_relaxed)) {
            PlcVar v = randomRequest(random, 0);
            AddListOnceReadVar(&v, 0);
            if (random() % 8 == 0)
                variables.rebuild(random);
            // The list lock is not fair: a thread that takes it again at once can starve the cycle.
            std::this_thread::yield();
        }
    });

    const NotifyCallback callbacks[] = {countNotification, countNotificationToo, nullptr};
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    quint64 rounds = 0;
    bool lost = false;
    while (!lost && std::chrono::steady_clock::now() < end) {
        const quint64 built = cycle.framesBuilt.load();
        quint64 ask = cycle.handOver(records[rounds % 2]);
        RegistCallBackFuncIntf(callbacks[rounds % 3], 0);
        if (rounds % 2 == 1) {
            // Once the attach it asked for is built, the next call finds it on the wire.
            waitFor([&] { return cycle.framesBuilt.load() > built; });
            ask = cycle.handOver(records[rounds % 2]);
        }
        lost = !waitFor([&] { return cycle.attachedAfter.load() >= ask; });
        if (lost)
            ADD_FAILURE() << "the attach asked for by SetComInfo " << ask << " never came";
        // A few list requests between two hand-overs, so that callbacks run too.
        const quint64 listed = cycle.listExchanges.load();
        waitFor([&] { return cycle.listExchanges.load() >= listed + 3; });
        ++rounds;
    }
    stop = true;
    communication.join();
    screen.join();
    RegistCallBackFuncIntf(nullptr, 0);
    std::printf("handover: %llu rounds, %d notifications\n",
                static_cast<unsigned long long>(rounds), notifications.load());
    EXPECT_GT(rounds, 0u);
}

} // namespace
