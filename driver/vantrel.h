// The driver object: all state of the library, one static instance. It owns
// state and sequencing; framing, planning, queueing and the image's bounded
// stores are pure functions it calls.
#ifndef SNPX_DRIVER_VANTREL_H
#define SNPX_DRIVER_VANTREL_H

#include "cominfopointer.h"
#include "cyclicplan.h"
#include "framequeue.h"
#include "registerimage.h"
#include "snpxdriver.h"

#include <QtCore/QList>
#include <QtCore/QMutex>

#include <atomic>

struct FramingBackend;

class Vantrel {
public:
    Vantrel();
    Vantrel(const Vantrel &) = delete;
    Vantrel &operator=(const Vantrel &) = delete;

    // Configuration.
    ComInfo *setComInfo(ComInfo *info);
    int registCallBackFuncIntf(NotifyCallback callback, int context);

    // The request/reply cycle, on the host's communication thread.
    SendFrame *comCommunication();
    PlcVar *dataCom(const QByteArray *reply, int length);

    // Variable lists, from any host thread.
    int addListReadVar(const PlcVar *request);
    int reCreatReadVarList(const QList<ReadItem *> *items);
    int addListWriteVar(const PlcVar *request, int force);
    int addListOnceReadVar(PlcVar *request, int direct);

    // Register access, from any host thread.
    int getRegisterData(int memType, const QString &addressText, QByteArray *values, int count);
    int setRegisterData(const QString &text, int memType, const QString &addressText, int station,
                        const QByteArray *values, int count, int hostId0, int hostId1);

private:
    enum ListKind { CyclicRead = 0, Write = 1, OnceRead = 2, NoListRequest = 100 };

    // Scheduler (listMutex held).
    const FramingBackend &framing() const;
    void chooseListRequest();
    bool startWrite(const PlcVar &request);
    bool startRead(const PlcVar &request);
    void retireUnframeableOnceRead();

    // Reply handling.
    // The result code of a reply: 1 or 100 when good, else the failure code.
    int checkReply(const SendFrame &frame, const QByteArray &reply, int length, bool local);
    void countLocalCompletion();
    // `sent` is the request the frame carried.
    void finishRequest(bool local, const PlcVar &sent);
    void purgeAfterFailure();
    void notifyIfLastPiece(const PlcVar &piece, int outcome);
    void copyToResult(const PlcVar &entry);

    // Lists without the lock (the caller holds listMutex).
    int queueWriteLocked(const PlcVar &request, bool force);

    // The attach reply to the frame in flight (listMutex held).
    PlcVar *judgeAttachReply(const QByteArray &reply);

    // The image, under imageMutex.
    void writeThrough(const PlcVar &request);

    ComInfoPointer comInfo;
    CyclicPlan readVarList;
    QList<PlcVar> writeVarList;
    QList<PlcVar> onceReadVarList;
    FrameQueue sendFrameList;
    // Replaced from any thread, called on the communication thread.
    std::atomic<NotifyCallback> notifyCallback{nullptr};
    QMutex listMutex;
    QMutex imageMutex;
    PlcVar resultVar;
    int currentListKind = NoListRequest;
    int writeBurstCount = 0;
    int onceReadBurstCount = 0;
    int readProgress = 0;
    // The plan's generation when its block in flight was started.
    quint32 planInFlight = 0;
    // The frame in flight is an attach built since the last SetComInfo: only
    // its reply opens the link. SetComInfo clears it, so that a re-attach it
    // asks for is never taken as done by an attach sent before it.
    bool attachInFlight = false;
    // Written on the communication thread, read unlocked on host threads.
    std::atomic<bool> lastFailed{false};
    RegisterImage registerImage;
};

#endif
