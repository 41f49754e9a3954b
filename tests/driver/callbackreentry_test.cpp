// Exports called from inside the notification callback, which runs on the
// communication thread with the list lock held. Those that would take the
// lock again refuse at once with their refusal value; the rest work.
#include "testhost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace {

struct ReentryCase {
    const char *what;
    int (*call)();
    int expected;
};

const ReentryCase *current = nullptr;
int seen = INT_MIN;
int calls = 0;

void SNPX_CALL callFromInside(int, int, int, int)
{
    ++calls;
    seen = current->call();
}

PlcVar write(const char *address)
{
    return hostRequest(MemR, address, 1, 1, hexBytes("34 12"));
}

QByteArray valuesOf(const char *hex)
{
    return hexBytes(hex);
}

// While the callback runs, the one-shot read being finished is still queued:
// the one-shot queue's size is 1, the others are empty.
const ReentryCase kCases[] = {
    {"AddListReadVar", [] { PlcVar r = hostRequest(MemR, "1", 1); return AddListReadVar(&r); }, 0},
    {"AddListWriteVar", [] { PlcVar w = write("5"); return AddListWriteVar(&w, 0); }, 0},
    {"AddListWriteVar, forced", [] { PlcVar w = write("5"); return AddListWriteVar(&w, 1); }, 0},
    {"AddListOnceReadVar", [] { PlcVar r = hostRequest(MemR, "9", 1); return AddListOnceReadVar(&r, 0); }, 1},
    {"AddListOnceReadVar, direct", [] { PlcVar r = hostRequest(MemR, "9", 1); return AddListOnceReadVar(&r, 1); },
     1},
    {"ReCreatReadVarList",
     [] {
         ScreenItems screen;
         screen.add(MemR, "1", 4);
         QList<ReadItem *> items = screen.list();
         return ReCreatReadVarList(&items);
     },
     0},
    {"SetRegisterData, queued", [] { return setRegister(MemR, "5", valuesOf("34 12"), 1); }, 0},
    {"ComCommunication", [] { return ComCommunication() == nullptr ? 0 : 1; }, 0},
    // While an answered frame is being finished it is still queued: judging
    // a reply to it from inside would take the lock.
    {"DataCom", [] { QByteArray reply = replyOf(17); return DataCom(&reply, reply.size()) ? 0 : 1; }, 0},
    // These take no list lock, or none they do not hold already: they work.
    {"GetRegisterData", [] { QByteArray v; return GetRegisterData(0, MemR, QStringLiteral("1"), 0, &v, 1); }, 1},
    {"RegistCallBackFuncIntf", [] { return RegistCallBackFuncIntf(callFromInside, 42); }, 42},
    {"PLCAddressChangeIntef", [] { return PLCAddressChangeIntef(MemR, QStringLiteral("8")); }, 7},
};

// Runs `body` on a thread of its own: a call that hangs fails the test
// instead of stopping the suite.
void withinTime(void (*body)())
{
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "a call from inside the callback never returned\n");
        std::abort();
    }
    worker.join(); // its thread-local state goes before the process ends
    done.get();
}

TestHost *host = nullptr;

void runCases()
{
    for (const ReentryCase &c : kCases) {
        // Two ways to the callback: the last piece of a one-shot read answered,
        // and a one-shot read that no frame carries retired at its turn.
        for (const bool retired : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (retired ? ", retired read" : ", answered read"));
            current = &c;
            seen = INT_MIN;
            calls = 0;
            PlcVar r = hostRequest(retired ? 12 : MemR, "3", 1);
            r.hostId0 = 5;
            r.hostId1 = 6;
            ASSERT_EQ(AddListOnceReadVar(&r, 1), 1);
            const int result = retired ? (host->frame() == nullptr ? 1 : 0) : host->answerGood()->result;
            EXPECT_EQ(result, 1);
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(seen, c.expected);
            // Nothing was queued from inside, and the cycle goes on.
            EXPECT_EQ(host->frame(), nullptr);
            EXPECT_EQ(AddListWriteVar(nullptr, 0), 0);
        }
    }
}

} // namespace

TEST(CallbackReentry, ListExportsRefuseAtOnceAndTheOthersWork)
{
    TestHost link;
    host = &link;
    link.attach();
    RegistCallBackFuncIntf(callFromInside, 0);
    withinTime(runCases);
    RegistCallBackFuncIntf(nullptr, 0);
}

namespace {

void SNPX_CALL setImageAndRecordFromInside(int, int, int, int)
{
    seen = setRegister(MemR, "20", hexBytes("CD AB"), 1);
    calls = SetComInfo(&host->info) == &host->info ? 1 : 0;
}

} // namespace

TEST(CallbackReentry, ImageAndSettingsExportsWorkFromInside)
{
    // Image-only SetRegisterData takes only the image lock; SetComInfo stores
    // the record and asks for an attach under the lock the callback holds.
    TestHost local;
    host = &local;
    local.attach();
    local.info.writeMode = 0;
    RegistCallBackFuncIntf(setImageAndRecordFromInside, 0);
    withinTime([] {
        PlcVar r = hostRequest(MemR, "3", 1);
        AddListOnceReadVar(&r, 1);
        EXPECT_EQ(host->answerGood()->result, 1);
    });
    RegistCallBackFuncIntf(nullptr, 0);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(getRegister(MemR, "20", 1), hexBytes("CD AB"));
    EXPECT_EQ(local.info.needAttach, 1);
    SendFrame *f = local.frame();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(TestHost::isAttachFrame(*f));
}
