#include "callbackscope.h"

namespace {
thread_local bool inCallback = false;
} // namespace

CallbackScope::CallbackScope() : outer(inCallback)
{
    inCallback = true;
}

CallbackScope::~CallbackScope()
{
    inCallback = outer;
}

bool CallbackScope::isActive()
{
    return inCallback;
}
