// The host's interface to the driver: the records shared by address, the
// memory type codes, the result codes, the notification callback and the
// C exports. This header is the whole binary contract; a host includes only it.
//
// The records embed Qt handles (QString, QByteArray), so a host must link the
// same Qt 5 Core as the driver.
#ifndef SNPXDRIVER_H
#define SNPXDRIVER_H

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

// One macro gives every export C linkage, default visibility and the C
// calling convention (the caller removes the arguments).
#if defined(_WIN32)
#  define SNPX_CALL __cdecl
#  if defined(SNPXDRIVER_BUILDING)
#    define SNPX_API_VISIBILITY __declspec(dllexport)
#  else
#    define SNPX_API_VISIBILITY __declspec(dllimport)
#  endif
#else
#  if defined(__i386__)
#    define SNPX_CALL __attribute__((cdecl))
#  else
#    define SNPX_CALL
#  endif
#  define SNPX_API_VISIBILITY __attribute__((visibility("default")))
#endif
#define SNPX_EXPORT extern "C" SNPX_API_VISIBILITY

// Memory type codes: 0..8 bit areas, 9..11 word areas.
enum MemType {
    MemI = 0,
    MemQ = 1,
    MemM = 2,
    MemG = 3,
    MemT = 4,
    MemS = 5,
    MemSA = 6,
    MemSB = 7,
    MemSC = 8,
    MemAI = 9,
    MemAQ = 10,
    MemR = 11,
    MemTypeCount = 12
};

constexpr bool isBitMemType(int memType) { return memType >= MemI && memType <= MemSC; }
constexpr bool isWordMemType(int memType) { return memType >= MemAI && memType <= MemR; }
constexpr bool isKnownMemType(int memType) { return memType >= MemI && memType <= MemR; }

// Result codes written into PlcVar::result of the record DataCom returns.
// A request given up reports base + 1 + k, k being its hostId0 when that lies
// in 0..11 and 0 otherwise.
enum ResultCode {
    ResultGood = 1,
    ResultRemoteFirstGood = 100,
    ResultRetrying = 0,
    ResultAttachRejected = 201,
    ResultLocalBadReplyBase = 10,
    ResultLocalNoReplyBase = 40,
    ResultLocalBadLengthBase = 70,
    ResultRemoteBadReplyBase = 110,
    ResultRemoteNoReplyBase = 140,
    ResultRemoteBadLengthBase = 170
};

// Notification outcomes.
enum NotifyOutcome { NotifySuccess = 1, NotifyFailure = 2 };

// PlcVar::direction.
enum SnpxDirection { DirectionRead = 0, DirectionWrite = 1 };

// ComInfo::writeMode: with WriteModeQueue SetRegisterData queues writes for the
// PLC; any other value (WriteModeImageOnly, say) only updates the register image.
enum SnpxWriteMode { WriteModeImageOnly = 0, WriteModeQueue = 2 };

// AddListWriteVar's `force`: ForceAppend appends even when an equal write is
// queued. AddListOnceReadVar's `direct`: DirectAppend appends the request
// unchanged, uncut and without rewriting it. Any other value is the default.
enum SnpxForce { ForceNone = 0, ForceAppend = 1 };
enum SnpxDirect { DirectNone = 0, DirectAppend = 1 };

// One variable request (60 bytes in the 32-bit build).
struct PlcVar {
    int hostId0 = 0;
    int hostId1 = 0;
    int direction = 0;     // SnpxDirection: 0 read, 1 write
    int framingFlag = 0;   // copy of ComInfo::sumFraming, carried along
    int deviceNo = 0;      // equal to ComInfo::localDevice: a local request
    int result = 0;
    QString text1;         // host text, never interpreted
    QString text2;         // element address, decimal text counting from 1
    int memType = 0;       // MemType code
    int address = 0;       // start index counting from 0
    int station = 0;
    int count = 0;
    int param1 = 0;
    int param2 = 0;
    QByteArray data;       // bytes to write; empty for reads
};

// One built message waiting for transmission (92 bytes in the 32-bit build).
struct SendFrame {
    QByteArray bytes;          // the message as it goes on the wire
    int sendLength = 0;        // bytes to transmit
    int replyLength = 0;       // expected reply length; -1 accepts any
    int replyDataOffset = 0;   // first data byte in the reply
    int replyDataLength = 0;   // number of data bytes in the reply
    PlcVar var;                // copy of the request the frame serves
    int aux3 = 0;              // reserved, copied only
    int aux4 = 0;
    int aux5 = 0;
};

// The host's settings and status record for the link. The host owns it and
// every field named host*; the driver keeps only its address.
struct ComInfo {
    int hostReserved0[4];  // 0x00..0x0F
    int blockSize;         // 0x10
    int hostReserved1;     // 0x14
    int defaultStation;    // 0x18
    int retryLimit;        // 0x1C
    int retryCount;        // 0x20
    int multiStation;      // 0x24
    int needAttach;        // 0x28
    int cycleLimit;        // 0x2C
    int cycleCount;        // 0x30
    int clearOnSet;        // 0x34
    int sumFraming;        // 0x38
    int localDevice;       // 0x3C
    int writeMode;         // 0x40, SnpxWriteMode
    int readCycleDone;     // 0x44
    int hostHandle;        // 0x48
};

// One screen variable as the host hands it to ReCreatReadVarList.
struct ReadItem {
    quint8 hostByte0 = 0;      // the host's, not read
    quint8 memType = 0;        // MemType code
    quint8 hostBytes[6] = {};  // the host's, not read
    QString addressText;       // first element, decimal text counting from 1
    QString text1;             // copied into the blocks
    int count = 0;             // bits for a bit area, words for a word area
};

// (hostHandle, hostId0, hostId1, outcome)
typedef void(SNPX_CALL *NotifyCallback)(int, int, int, int);

SNPX_EXPORT ComInfo *SNPX_CALL SetComInfo(ComInfo *info);
SNPX_EXPORT int SNPX_CALL RegistCallBackFuncIntf(NotifyCallback callback, int context);
SNPX_EXPORT int SNPX_CALL FlashLocalRegister(int a, int b, int c);
SNPX_EXPORT int SNPX_CALL PLCAddressChangeIntef(int memType, QString addressText);
SNPX_EXPORT int SNPX_CALL QueryFinishFlag();
SNPX_EXPORT SendFrame *SNPX_CALL ComCommunication();
SNPX_EXPORT PlcVar *SNPX_CALL DataCom(QByteArray *reply, int length);
SNPX_EXPORT int SNPX_CALL AddListReadVar(PlcVar *request);
SNPX_EXPORT int SNPX_CALL ReCreatReadVarList(QList<ReadItem *> *items);
SNPX_EXPORT int SNPX_CALL AddListWriteVar(PlcVar *request, int force);
SNPX_EXPORT int SNPX_CALL AddListOnceReadVar(PlcVar *request, int direct);
SNPX_EXPORT int SNPX_CALL GetRegisterData(int reserved1, int memType, QString addressText,
                                          int reserved2, QByteArray *values, int count);
SNPX_EXPORT int SNPX_CALL SetRegisterData(QString text, int memType, QString addressText,
                                          int station, QByteArray *values, int count,
                                          int hostId0, int hostId1);

#endif // SNPXDRIVER_H
