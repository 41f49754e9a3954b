#include "vantrel.h"

#include "framing.h"

Vantrel::Vantrel() = default;

ComInfo *Vantrel::setComInfo(ComInfo *info)
{
    // A null record would leave the driver nothing to work on: keep the old one.
    if (!info)
        return nullptr;
    comInfo = info;
    info->clearOnSet = 0;
    info->needAttach = 1;
    return info;
}

int Vantrel::registCallBackFuncIntf(NotifyCallback callback, int context)
{
    notifyCallback = callback;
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
