// Choosing the next request and building its frames.
#include "vantrel.h"

#include "callbackscope.h"
#include "frames.h"
#include "framing.h"

namespace {
// Requests of one queue started in a row before the next queue gets its turn.
constexpr int kBurstLimit = 5;
} // namespace

SendFrame *Vantrel::comCommunication()
{
    // From inside the callback the cycle is in the middle of a call already.
    if (CallbackScope::isActive())
        return nullptr;
    // The frame in flight goes out again until DataCom accepts a reply to it.
    if (!sendFrameList.isEmpty())
        return &sendFrameList.first();
    if (!comInfo)
        return nullptr;

    QMutexLocker lock(&listMutex);
    if (comInfo->needAttach == 1 && framing().attaches) {
        fillAttachFrame(sendFrameList.refill());
        attachInFlight = true;
        comInfo->cycleCount = 0;
        comInfo->cycleLimit = 1;
    } else {
        chooseListRequest();
    }
    return sendFrameList.isEmpty() ? nullptr : &sendFrameList.first();
}

void Vantrel::chooseListRequest()
{
    // A request no builder can frame is retired on the spot, so that it never
    // blocks its list; choosing then goes on. Every pass removes or starts one.
    for (;;) {
        if (!writeVarList.isEmpty() && writeBurstCount < kBurstLimit) {
            currentListKind = Write;
            if (startWrite(writeVarList.first())) {
                ++writeBurstCount;
                return;
            }
            writeVarList.removeFirst();
            continue;
        }
        if (!onceReadVarList.isEmpty() && onceReadBurstCount < kBurstLimit) {
            currentListKind = OnceRead;
            if (startRead(onceReadVarList.first())) {
                ++onceReadBurstCount;
                return;
            }
            retireUnframeableOnceRead();
            continue;
        }
        if (!readVarList.isEmpty()) {
            currentListKind = CyclicRead;
            // An unframeable block takes its turn at the end of the plan.
            for (int tries = readVarList.size(); tries > 0 && !startRead(readVarList.head()); --tries)
                readVarList.rotate();
            planInFlight = readVarList.generation();
        } else {
            comInfo->readCycleDone = 1;
        }
        writeBurstCount = 0;
        onceReadBurstCount = 0;
        return;
    }
}

bool Vantrel::startWrite(const PlcVar &request)
{
    const FramingBackend &backend = framing();
    FrameBatch &frames = sendFrameList.refill();
    if (!backend.fillWrite(request, frames))
        return false;
    const int frameCount = frames.size();
    if (backend.writeSetsCycle) {
        comInfo->cycleCount = 0;
        comInfo->cycleLimit = frameCount;
    }
    // While the link fails, SetRegisterData shows written values itself.
    if (backend.writeThroughWhileFailing || !lastFailed)
        writeThrough(request);
    return true;
}

bool Vantrel::startRead(const PlcVar &request)
{
    if (!framing().fillRead(request, sendFrameList.refill()))
        return false;
    comInfo->cycleCount = 0;
    comInfo->cycleLimit = 1;
    return true;
}

void Vantrel::retireUnframeableOnceRead()
{
    // The host hears of it as of a failed read, once its last piece goes.
    const PlcVar piece = onceReadVarList.first();
    if (piece.deviceNo == comInfo->localDevice)
        notifyIfLastPiece(piece, NotifyFailure);
    onceReadVarList.removeFirst();
}
