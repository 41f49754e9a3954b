// The exports that fill the cyclic plan and the write and one-shot queues.
#include "vantrel.h"

#include "addresstext.h"
#include "callbackscope.h"
#include "framing.h"
#include "readplanner.h"
#include "requestqueue.h"

// From inside the callback, which runs with listMutex held by this very
// thread, the list exports refuse: the sizes they report are read under that
// lock, and nothing changes under the request being finished.

int Vantrel::addListReadVar(const PlcVar *request)
{
    if (CallbackScope::isActive())
        return readVarList.size();
    QMutexLocker lock(&listMutex);
    // Before SetComInfo no link exists to poll on: refuse, as every export does.
    if (!comInfo || !request)
        return readVarList.size();
    if (readVarList.size() < kPlanCapacity)
        readVarList.append(*request);
    return readVarList.size();
}

int Vantrel::reCreatReadVarList(const QList<ReadItem *> *items)
{
    ComInfo *const info = comInfo.get();
    if (!info || !items || CallbackScope::isActive())
        return 0;
    // A large screen takes long to cut and merge, and the line must not wait
    // for it: the plan is built outside listMutex from the host's items and a
    // snapshot of the settings, then replaces the old one in one step, so the
    // scheduler never sees a half-built plan.
    PlanSettings settings;
    settings.blockSize = info->blockSize;
    settings.sumFraming = info->sumFraming;
    settings.localDevice = info->localDevice;
    settings.defaultStation = info->defaultStation;
    const bool multiStation = info->multiStation != 0; // one plan cannot serve several stations
    // Without a usable size limit nothing can be cut: the plan stays as it is.
    const bool keepPlan = settings.blockSize < 1 && !items->isEmpty() && !multiStation;

    QList<PlcVar> plan;
    if (!items->isEmpty() && !multiStation && !keepPlan)
        plan = planReadBlocks(*items, settings);

    // Declared after the plan, so the old plan is destroyed after the unlock.
    QMutexLocker lock(&listMutex);
    if (keepPlan)
        return readVarList.size();
    readVarList.replace(plan);
    if (items->isEmpty())
        return 0;
    readProgress = 0;
    info->readCycleDone = 0;
    return readVarList.size();
}

int Vantrel::addListWriteVar(const PlcVar *request, int force)
{
    if (CallbackScope::isActive())
        return writeVarList.size();
    QMutexLocker lock(&listMutex);
    // Without a link nothing tells how the write would be framed.
    if (!comInfo || !request)
        return writeVarList.size();
    return queueWriteLocked(*request, force == ForceAppend);
}

int Vantrel::queueWriteLocked(const PlcVar &request, bool force)
{
    // Refused here, the host sees the size not grow; queued, it would never be sent.
    if (!framing().canWrite(request))
        return writeVarList.size();
    return queueWrite(writeVarList, request, force);
}

int Vantrel::addListOnceReadVar(PlcVar *request, int direct)
{
    if (!comInfo || !request)
        return 0;
    if (CallbackScope::isActive())
        return onceReadVarList.size(); // the host's record stays as it is
    if (direct == DirectAppend) {
        QMutexLocker lock(&listMutex);
        return queueDirectOnceRead(onceReadVarList, *request);
    }
    const int index = addressIndex(request->text2);
    if (index < 0)
        return 0;
    OnceReadSettings settings;
    settings.blockSize = comInfo->blockSize;
    settings.multiStation = comInfo->multiStation;
    settings.defaultStation = comInfo->defaultStation;
    QMutexLocker lock(&listMutex);
    return queueOnceRead(onceReadVarList, *request, index, settings);
}
