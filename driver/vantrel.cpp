#include "vantrel.h"

#include "callbackscope.h"
#include "framing.h"

Vantrel::Vantrel() = default;

ComInfo *Vantrel::setComInfo(ComInfo *info)
{
    // A null record would leave the driver nothing to work on: keep the old one.
    if (!info)
        return nullptr;
    // needAttach is also written by reply handling, under listMutex: asked
    // for here under the same lock, a re-attach cannot be overwritten by an
    // attach reply judged at the same moment. From inside the callback this
    // thread holds the lock already.
    QMutexLocker lock(CallbackScope::isActive() ? nullptr : &listMutex);
    comInfo.set(info);
    info->clearOnSet = 0;
    info->needAttach = 1;
    attachInFlight = false;
    return info;
}

int Vantrel::registCallBackFuncIntf(NotifyCallback callback, int context)
{
    // A call already running when it is replaced finishes with the old one.
    notifyCallback.store(callback);
    return context;
}

const FramingBackend &Vantrel::framing() const
{
    return framingFor(comInfo->sumFraming);
}

void Vantrel::writeThrough(const PlcVar &request)
{
    QMutexLocker lock(&imageMutex);
    if (comInfo->multiStation != 0)
        return; // one image cannot stand for several PLCs
    registerImage.writeThrough(request);
}
