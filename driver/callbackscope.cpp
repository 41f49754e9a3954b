#include "callbackscope.h"

#include <QtCore/QThread>

#include <atomic>

namespace {
// The thread inside the callback, or null. One callback runs at a time (under
// listMutex), so one slot does. A thread only ever finds its own id here when
// it wrote it itself, which makes relaxed accesses enough. A shared slot, not
// a thread_local: hosts load and unload the library at run time, and its
// thread-local storage then outlived the unload (LeakSanitizer crashed
// scanning it at exit).
std::atomic<Qt::HANDLE> callbackThread{nullptr};
} // namespace

CallbackScope::CallbackScope() : outer(callbackThread.load(std::memory_order_relaxed))
{
    callbackThread.store(QThread::currentThreadId(), std::memory_order_relaxed);
}

CallbackScope::~CallbackScope()
{
    callbackThread.store(outer, std::memory_order_relaxed);
}

bool CallbackScope::isActive()
{
    return callbackThread.load(std::memory_order_relaxed) == QThread::currentThreadId();
}
