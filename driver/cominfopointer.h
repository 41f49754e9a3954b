// The address of the host's ComInfo record. SetComInfo may hand over a record
// from any thread while the cycle and the screens use it: every use reads the
// address atomically, so no thread sees it half written. The fields are the
// host's and are not guarded here.
#ifndef SNPX_DRIVER_COMINFOPOINTER_H
#define SNPX_DRIVER_COMINFOPOINTER_H

#include "snpxdriver.h"

#include <atomic>

class ComInfoPointer {
public:
    ComInfo *get() const { return address.load(std::memory_order_acquire); }
    void set(ComInfo *info) { address.store(info, std::memory_order_release); }
    ComInfo *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::atomic<ComInfo *> address{nullptr};
};

#endif
