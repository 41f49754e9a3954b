// Makes QMutex visible to ThreadSanitizer when Qt itself is not instrumented.
// The driver's QMutex::lock, tryLock and unlock calls go through the dynamic
// linker, so this object, loaded ahead of Qt (linked first or LD_PRELOAD),
// takes them, forwards to Qt's and reports each to ThreadSanitizer through
// its mutex annotations. That gives it the happens-before edges of the locks
// and their order for its deadlock detector.
//
// Built without instrumentation and without Qt: the annotations are weak, so
// a program without ThreadSanitizer (a compiler the test preset starts, say)
// may load it and is not changed by it.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
void __tsan_mutex_pre_lock(void *addr, unsigned flags) __attribute__((weak));
void __tsan_mutex_post_lock(void *addr, unsigned flags, int recursion) __attribute__((weak));
void __tsan_mutex_pre_unlock(void *addr, unsigned flags) __attribute__((weak));
void __tsan_mutex_post_unlock(void *addr, unsigned flags) __attribute__((weak));
void __tsan_mutex_destroy(void *addr, unsigned flags) __attribute__((weak));
}

// The project builds with hidden visibility; these must be seen.
#define LAYER_EXPORT __attribute__((visibility("default")))

namespace {

// Flags of the annotation interface (sanitizer/tsan_interface.h).
constexpr unsigned kTryLock = 1u << 4;
constexpr unsigned kTryLockFailed = 1u << 5;

template <typename Fn>
Fn qtFunction(const char *name)
{
    void *symbol = dlvsym(RTLD_NEXT, name, "Qt_5");
    if (!symbol)
        symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "tsanqmutex: %s not found\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(symbol);
}

bool annotating() { return __tsan_mutex_pre_lock != nullptr; }

} // namespace

// The mangled names of QMutex::lock(), QMutex::tryLock(int), QMutex::unlock()
// and QMutex::~QMutex(), defined here without Qt's headers.
extern "C" LAYER_EXPORT void _ZN6QMutex4lockEv(void *self)
{
    static const auto real = qtFunction<void (*)(void *)>("_ZN6QMutex4lockEv");
    if (annotating())
        __tsan_mutex_pre_lock(self, 0);
    real(self);
    if (annotating())
        __tsan_mutex_post_lock(self, 0, 0);
}

extern "C" LAYER_EXPORT bool _ZN6QMutex7tryLockEi(void *self, int timeout)
{
    static const auto real = qtFunction<bool (*)(void *, int)>("_ZN6QMutex7tryLockEi");
    if (annotating())
        __tsan_mutex_pre_lock(self, kTryLock);
    const bool locked = real(self, timeout);
    if (annotating())
        __tsan_mutex_post_lock(self, locked ? kTryLock : kTryLock | kTryLockFailed, 0);
    return locked;
}

extern "C" LAYER_EXPORT void _ZN6QMutex6unlockEv(void *self)
{
    static const auto real = qtFunction<void (*)(void *)>("_ZN6QMutex6unlockEv");
    if (annotating())
        __tsan_mutex_pre_unlock(self, 0);
    real(self);
    if (annotating())
        __tsan_mutex_post_unlock(self, 0);
}

extern "C" LAYER_EXPORT void _ZN6QMutexD1Ev(void *self)
{
    static const auto real = qtFunction<void (*)(void *)>("_ZN6QMutexD1Ev");
    if (annotating())
        __tsan_mutex_destroy(self, 0);
    real(self);
}

extern "C" LAYER_EXPORT void _ZN6QMutexD2Ev(void *self)
{
    static const auto real = qtFunction<void (*)(void *)>("_ZN6QMutexD2Ev");
    if (annotating())
        __tsan_mutex_destroy(self, 0);
    real(self);
}

// QWaitCondition::wait releases and retakes the mutex inside Qt, where it is
// not seen: report the release before and the retaking after.
namespace {
struct DeadlineTimer { // QDeadlineTimer's layout, passed by value
    long long t1;
    unsigned t2;
    unsigned type;
};
void annotateUnlock(void *mutex)
{
    if (annotating()) {
        __tsan_mutex_pre_unlock(mutex, 0);
        __tsan_mutex_post_unlock(mutex, 0);
    }
}
void annotateRelock(void *mutex)
{
    if (annotating()) {
        __tsan_mutex_pre_lock(mutex, 0);
        __tsan_mutex_post_lock(mutex, 0, 0);
    }
}
} // namespace

extern "C" LAYER_EXPORT bool _ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(void *self, void *mutex, DeadlineTimer deadline)
{
    static const auto real =
        qtFunction<bool (*)(void *, void *, DeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    annotateUnlock(mutex);
    const bool woken = real(self, mutex, deadline);
    annotateRelock(mutex);
    return woken;
}

extern "C" LAYER_EXPORT bool _ZN14QWaitCondition4waitEP6QMutexm(void *self, void *mutex, unsigned long ms)
{
    static const auto real = qtFunction<bool (*)(void *, void *, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    annotateUnlock(mutex);
    const bool woken = real(self, mutex, ms);
    annotateRelock(mutex);
    return woken;
}
