// The exports that fill the cyclic plan and the write and one-shot queues.
#include "vantrel.h"

#include "addresstext.h"
#include "framing.h"
#include "readplanner.h"
#include "requestqueue.h"

int Vantrel::addListReadVar(const PlcVar *request)
{
    QMutexLocker lock(&listMutex);
    // Before SetComInfo no link exists to poll on: refuse, as every export does.
    if (!comInfo || !request)
        return readVarList.size();
    return appendReadVar(*request);
}

int Vantrel::appendReadVar(const PlcVar &request)
{
    readVarList.append(request);
    return readVarList.size();
}

int Vantrel::reCreatReadVarList(const QList<ReadItem *> *items)
{
    if (!comInfo || !items)
        return 0;
    QMutexLocker lock(&listMutex);
    // Without a usable size limit nothing can be cut: keep the plan as it is.
    if (comInfo->blockSize < 1 && !items->isEmpty() && comInfo->multiStation == 0)
        return readVarList.size();

    readVarList.clear();
    if (items->isEmpty())
        return 0;
    readProgress = 0;
    comInfo->readCycleDone = 0;
    if (comInfo->multiStation != 0)
        return 0; // one plan cannot serve several stations

    PlanSettings settings;
    settings.blockSize = comInfo->blockSize;
    settings.sumFraming = comInfo->sumFraming;
    settings.localDevice = comInfo->localDevice;
    settings.defaultStation = comInfo->defaultStation;
    for (const PlcVar &block : planReadBlocks(*items, settings))
        appendReadVar(block);
    return readVarList.size();
}

int Vantrel::addListWriteVar(const PlcVar *request, int force)
{
    QMutexLocker lock(&listMutex);
    // Without a link nothing tells how the write would be framed.
    if (!comInfo || !request)
        return writeVarList.size();
    return queueWriteLocked(*request, force == 1);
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
    if (direct == 1) {
        QMutexLocker lock(&listMutex);
        onceReadVarList.append(*request);
        return onceReadVarList.size();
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
