// Judging the reply to the frame in flight and finishing its request.
#include "vantrel.h"

#include "callbackscope.h"
#include "framebatch.h"
#include "framing.h"
#include "replycheck.h"

#include <algorithm>
#include <climits>

namespace {

// A request given up reports its failure's base + 1 + k, k being its hostId0
// when that lies in 0..11.
int statusCode(ReplyFailure failure, bool local, const PlcVar &request)
{
    int base = 0;
    switch (failure) {
    case ReplyFailure::NoReply: base = local ? ResultLocalNoReplyBase : ResultRemoteNoReplyBase; break;
    case ReplyFailure::BadLength: base = local ? ResultLocalBadLengthBase : ResultRemoteBadLengthBase; break;
    case ReplyFailure::BadReply:
    case ReplyFailure::None: base = local ? ResultLocalBadReplyBase : ResultRemoteBadReplyBase; break;
    }
    const int k = unsigned(request.hostId0) <= 11 ? request.hostId0 : 0;
    return base + 1 + k;
}

void increment(int &counter)
{
    if (counter < INT_MAX)
        ++counter;
}

} // namespace

PlcVar *Vantrel::dataCom(const QByteArray *reply, int length)
{
    // Called from the callback, a request is still being finished: nothing changes.
    if (CallbackScope::isActive())
        return &resultVar;
    resultVar.result = ResultGood;
    if (sendFrameList.isEmpty())
        return &resultVar;

    static const QByteArray noBytes;
    const QByteArray &bytes = reply ? *reply : noBytes;

    {
        // SetComInfo asks for an attach from any thread, under this lock.
        QMutexLocker lock(&listMutex);
        if (comInfo->needAttach == 1 && framing().attaches)
            return judgeAttachReply(bytes);
    }

    const SendFrame &frame = sendFrameList.first();
    const bool local = frame.var.deviceNo == comInfo->localDevice;
    const int code = checkReply(frame, bytes, length, local);

    if (code == ResultGood || code == ResultRemoteFirstGood) {
        lastFailed = false;
        increment(comInfo->cycleCount);
        if (comInfo->cycleCount < comInfo->cycleLimit) {
            sendFrameList.removeFirst();
            QMutexLocker lock(&listMutex);
            resultVar.result = code; // the request has more frames
            return &resultVar;
        }
        QMutexLocker lock(&listMutex);
        if (comInfo->readCycleDone == 0 && local)
            countLocalCompletion();
        // The frame goes once its request is finished: its copy of the request is the report.
        finishRequest(local, frame.var);
        sendFrameList.removeFirst();
        resultVar.result = code;
        return &resultVar;
    }

    // readCycleDone is shared with ReCreatReadVarList: written under listMutex only.
    lastFailed = true;
    increment(comInfo->retryCount);
    if (comInfo->retryCount <= comInfo->retryLimit) {
        QMutexLocker lock(&listMutex);
        readProgress = 0;
        comInfo->readCycleDone = 0;
        resultVar.result = ResultRetrying; // the same frame goes out again
        return &resultVar;
    }

    // Give the request up: drop its frames and open the link anew.
    comInfo->retryCount = 0;
    QMutexLocker lock(&listMutex);
    comInfo->needAttach = 1;
    readProgress = 0;
    comInfo->readCycleDone = 0;
    finishRequest(local, frame.var);
    purgeAfterFailure();
    sendFrameList.clear();
    resultVar.result = code;
    return &resultVar;
}

PlcVar *Vantrel::judgeAttachReply(const QByteArray &reply)
{
    // Whatever the frame in flight was, it leaves: a list frame queued before
    // SetComInfo asked for the attach is built again after it. Only the
    // attach built since then opens the link; any other good attach reply
    // leaves the attach due.
    const bool accepted = isAttachReply(reply);
    if (accepted && attachInFlight)
        comInfo->needAttach = 0;
    attachInFlight = false;
    sendFrameList.clear();
    resultVar.result = accepted ? ResultGood : ResultAttachRejected;
    return &resultVar;
}

int Vantrel::checkReply(const SendFrame &frame, const QByteArray &reply, int length, bool local)
{
    const ReplyJudgement judgement = judgeReply(frame, reply, length);
    if (judgement.failure != ReplyFailure::None)
        return statusCode(judgement.failure, local, frame.var);
    if (!local) // validated, never stored
        return comInfo->cycleCount != 0 ? ResultGood : ResultRemoteFirstGood;
    if (judgement.verdict == ReplyReadGood) {
        QMutexLocker lock(&imageMutex);
        if (comInfo->multiStation == 0)
            extractReplyData(frame, reply, registerImage);
    }
    return ResultGood;
}

void Vantrel::countLocalCompletion()
{
    // A full pass over the plan has been read once more requests completed than it holds.
    ++readProgress;
    if (readProgress > readVarList.size()) {
        readProgress = 0;
        comInfo->readCycleDone = 1;
    }
}

void Vantrel::finishRequest(bool local, const PlcVar &sent)
{
    switch (currentListKind) {
    case Write:
        if (!writeVarList.isEmpty()) {
            copyToResult(writeVarList.first());
            writeVarList.removeFirst();
        }
        break;
    case OnceRead:
        if (onceReadVarList.isEmpty())
            break;
        if (local)
            notifyIfLastPiece(onceReadVarList.first(), lastFailed ? NotifyFailure : NotifySuccess);
        copyToResult(onceReadVarList.first());
        onceReadVarList.removeFirst();
        break;
    case CyclicRead:
        // A plan replaced while the block was on the wire has another head,
        // which keeps its place; the report is the block the reply answers.
        copyToResult(sent);
        if (readVarList.generation() == planInFlight && !readVarList.isEmpty())
            readVarList.rotate();
        break;
    default:
        break;
    }
}

void Vantrel::notifyIfLastPiece(const PlcVar &piece, int outcome)
{
    // Pieces of one host request share both ids; the host hears once, after the last.
    for (int i = 1; i < onceReadVarList.size(); ++i) {
        const PlcVar &other = onceReadVarList.at(i);
        if (other.hostId0 == piece.hostId0 && other.hostId1 == piece.hostId1)
            return;
    }
    const NotifyCallback callback = notifyCallback.load();
    if (!callback)
        return;
    CallbackScope scope;
    callback(comInfo->hostHandle, piece.hostId0, piece.hostId1, outcome);
}

void Vantrel::purgeAfterFailure()
{
    if (comInfo->multiStation == 0) {
        onceReadVarList.clear();
        writeVarList.clear();
        return;
    }
    const int station = resultVar.station;
    auto sameStation = [station](const PlcVar &entry) { return entry.station == station; };
    onceReadVarList.erase(std::remove_if(onceReadVarList.begin(), onceReadVarList.end(), sameStation),
                          onceReadVarList.end());
    writeVarList.erase(std::remove_if(writeVarList.begin(), writeVarList.end(), sameStation),
                       writeVarList.end());
}

void Vantrel::copyToResult(const PlcVar &entry)
{
    // The report carries no data; a read's entry has none to drop.
    copyRequest(resultVar, entry);
    if (!resultVar.data.isNull())
        resultVar.data = QByteArray();
}
