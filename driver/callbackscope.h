// The thread that runs the host's notification callback. The callback runs
// with listMutex held by that thread: an export it calls must neither take
// the lock again (the mutex is not recursive, the call would never return)
// nor change the lists under the code that called the callback. Such
// exports ask isActive() and refuse.
#ifndef SNPX_DRIVER_CALLBACKSCOPE_H
#define SNPX_DRIVER_CALLBACKSCOPE_H

#include <QtCore/qnamespace.h>

class CallbackScope {
public:
    CallbackScope();
    ~CallbackScope();
    CallbackScope(const CallbackScope &) = delete;
    CallbackScope &operator=(const CallbackScope &) = delete;

    // True on the calling thread while it runs the callback.
    static bool isActive();

private:
    Qt::HANDLE outer;
};

#endif
