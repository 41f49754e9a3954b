// A small host for the driver's tests: it runs the request/reply cycle
// through the exports and answers each frame as a PLC would, from a memory
// of its own, with replies built from the frame it answers.
#ifndef SNPX_TESTS_TESTHOST_H
#define SNPX_TESTS_TESTHOST_H

#include "snpxdriver.h"
#include "testbytes.h"

#include <QtCore/QByteArray>
#include <QtCore/QMap>

#include <vector>

struct LinkSettings {
    int blockSize = 32;
    int retryLimit = 2;
    int sumFraming = 0;
    int multiStation = 0;
    int localDevice = 1;
    int writeMode = 2;
    int defaultStation = 1;
    int hostHandle = 77;
};

struct Notification {
    int hostHandle;
    int hostId0;
    int hostId1;
    int outcome;
    bool operator==(const Notification &o) const
    {
        return hostHandle == o.hostHandle && hostId0 == o.hostId0 && hostId1 == o.hostId1 && outcome == o.outcome;
    }
};

// What the PLC at the other end holds: bytes of bit areas, words of word areas.
struct FakePlc {
    QMap<int, QByteArray> bitBytes;            // memType -> area bytes
    QMap<int, QMap<int, quint16>> words;       // memType -> index -> value
    quint16 word(int memType, int index) const { return words.value(memType).value(index); }
    bool bit(int memType, int index) const;
    void setBit(int memType, int index, bool on);
    // The data a read of `request` returns.
    QByteArray readData(const PlcVar &request) const;
    // Applies a write request as the PLC would on its last frame.
    void apply(const PlcVar &request);
};

class TestHost {
public:
    explicit TestHost(const LinkSettings &settings = LinkSettings());

    ComInfo info;
    FakePlc plc;
    static std::vector<Notification> notifications;
    // Set to read the register image from inside a notification.
    static QByteArray (*onNotify)();
    static QByteArray readInCallback;

    SendFrame *frame() { return ComCommunication(); }
    PlcVar *reply(const QByteArray &bytes) { return reply(bytes, bytes.size()); }
    PlcVar *reply(const QByteArray &bytes, int length);
    PlcVar *noReply() { return reply(QByteArray(), 0); }
    // A good reply to the frame ComCommunication hands out now.
    PlcVar *answerGood();
    // Takes the attach frame and accepts it.
    void attach();
    // Runs exchanges with good replies until nothing is left to send or `limit` is reached;
    // returns the number of exchanges.
    int runGood(int limit = 1000);

    void registerCallback();

    static bool isAttachFrame(const SendFrame &frame);
    static QByteArray attachReply();
    static QByteArray replyOf(int size, const QByteArray &data = QByteArray()) { return ::replyOf(size, data); }
    QByteArray goodReplyTo(const SendFrame &frame) const;
};

// The host's screen variables for ReCreatReadVarList; owns the records.
struct ScreenItems {
    std::vector<ReadItem> records;
    void add(int memType, const char *address, int count)
    {
        ReadItem r;
        r.memType = quint8(memType);
        r.addressText = QString::fromLatin1(address);
        r.text1 = QStringLiteral("screen");
        r.count = count;
        records.push_back(r);
    }
    QList<ReadItem *> list()
    {
        QList<ReadItem *> l;
        for (ReadItem &r : records)
            l << &r;
        return l;
    }
};

// Host-side helpers for the register exports.
QByteArray getRegister(int memType, const char *address, int count, QByteArray values = QByteArray());
int setRegister(int memType, const char *address, const QByteArray &values, int count, int station = 1,
                int hostId0 = 0, int hostId1 = 0);

PlcVar hostRequest(int memType, const char *address, int count, int direction = 0,
                   const QByteArray &data = QByteArray(), int deviceNo = 1);

#endif
