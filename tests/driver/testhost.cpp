/*
 * Drives the exports as a host would and answers as the PLC at the other end. A test queues
 * requests, takes the pending frame and passes a reply back, while the fake PLC supplies read data
 * and keeps completed writes, so that later reads return them. The link settings live in a struct
 * shared with the driver. Notifications are collected in static members, which outlast a single
 * host.
 */
#include "testhost.h"


// Static because the callback is a plain function with no host to refer to. registerCallback
// empties the list but leaves onNotify set, so a test that sets the hook has to clear it again.
std::vector<Notification> TestHost::notifications;
QByteArray (*TestHost::onNotify)() = nullptr;
QByteArray TestHost::readInCallback;

namespace {

void SNPX_CALL recordNotification(int hostHandle, int hostId0, int hostId1, int outcome)
{
    TestHost::notifications.push_back({hostHandle, hostId0, hostId1, outcome});
    if (TestHost::onNotify)
        TestHost::readInCallback = TestHost::onNotify();
}

QByteArray &areaBytes(QMap<int, QByteArray> &areas, int memType)
{
    // An area is created on first use with 1250 zero bytes, enough for bits 0 to 9999.
    QByteArray &a = areas[memType];
    if (a.isEmpty())
        a = QByteArray(1250, '\0');
    return a;
}

} // namespace

bool FakePlc::bit(int memType, int index) const
{
    // Reading never creates an area: an unknown one gives an empty array, and its bits read as
    // off. Bit 10 is bit 2 of byte 1, counted from the low end.
    const QByteArray a = bitBytes.value(memType);
    return index / 8 < a.size() && (quint8(a[index / 8]) >> (index % 8)) & 1;
}

void FakePlc::setBit(int memType, int index, bool on)
{
    QByteArray &a = areaBytes(bitBytes, memType);
    const quint8 mask = quint8(1u << (index % 8));
    a[index / 8] = char(on ? (quint8(a[index / 8]) | mask) : (quint8(a[index / 8]) & ~mask));
}

QByteArray FakePlc::readData(const PlcVar &request) const
{
    QByteArray data;
    if (isBitMemType(request.memType)) {
        const QByteArray a = bitBytes.value(request.memType, QByteArray(1250, '\0'));
        // For bit memory the address counts bits but the count is in bytes: address 16 with count
        // 2 returns bytes 2 and 3. What lies past the end of the area is filled with zeros.
        data = a.mid(request.address / 8, request.count);
        data.append(request.count - data.size(), '\0');
    } else {
        for (int k = 0; k < request.count; ++k) {
            const quint16 w = word(request.memType, request.address + k);
            // Words go low byte first: 0x1234 becomes 34 12.
            data.append(char(w & 0xFF)).append(char(w >> 8));
        }
    }
    return data;
}

void FakePlc::apply(const PlcVar &request)
{
    if (isBitMemType(request.memType)) {
        // One bit is set whatever the count says, and only a first byte of exactly 1 turns it on.
        setBit(request.memType, request.address, !request.data.isEmpty() && request.data[0] == 1);
    } else if (isWordMemType(request.memType)) {
        // Stops at the count or at the last complete pair of bytes: three bytes store one word.
        for (int k = 0; k < request.count && 2 * k + 1 < request.data.size(); ++k)
            words[request.memType][request.address + k] =
                quint16(quint8(request.data[2 * k]) | (quint8(request.data[2 * k + 1]) << 8));
    }
}

TestHost::TestHost(const LinkSettings &s) : info{}
{
    info.blockSize = s.blockSize;
    info.retryLimit = s.retryLimit;
    info.sumFraming = s.sumFraming;
    info.multiStation = s.multiStation;
    info.localDevice = s.localDevice;
    info.writeMode = s.writeMode;
    info.defaultStation = s.defaultStation;
    info.hostHandle = s.hostHandle;
    info.cycleLimit = 1;
    // The driver keeps working on this struct: it sets needAttach here, and later changes to info
    // take effect at once.
    SetComInfo(&info);
}

void TestHost::registerCallback()
{
    notifications.clear();
    RegistCallBackFuncIntf(recordNotification, 0);
}

PlcVar *TestHost::reply(const QByteArray &bytes, int length)
{
    // DataCom takes a pointer it may write through. The length is passed separately, so a test can
    // announce one that differs from the data.
    QByteArray copy = bytes;
    return DataCom(&copy, length);
}

bool TestHost::isAttachFrame(const SendFrame &frame)
{
    return frame.bytes == hexBytes("1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 79");
}

QByteArray TestHost::attachReply()
{
    QByteArray r(24, '\0');
    r[0] = 0x1B;
    r[23] = 0x69;
    return r;
}

QByteArray TestHost::goodReplyTo(const SendFrame &frame) const
{
    if (isAttachFrame(frame))
        return attachReply();
    const int size = frame.replyLength < 0 ? 15 : frame.replyLength;
    return replyOf(size, frame.var.direction == 0 ? plc.readData(frame.var) : QByteArray());
}

PlcVar *TestHost::answerGood()
{
    SendFrame *f = frame();
    if (!f)
        return nullptr;
    // Copied because the request is still needed after the reply, when the driver may have moved
    // on to another frame.
    const SendFrame sent = *f;
    PlcVar *result = reply(goodReplyTo(sent));
    // A write lands in the PLC with its last frame, the one that completes it.
    if (sent.var.direction == 1 && !isAttachFrame(sent) && info.cycleCount >= info.cycleLimit)
        plc.apply(sent.var);
    return result;
}

void TestHost::attach()
{
    SendFrame *f = frame();
    if (f && isAttachFrame(*f))
        reply(attachReply());
}

int TestHost::runGood(int limit)
{
    int n = 0;
    // A cyclic block is always due again, so with one in the plan only the limit ends the run.
    while (n < limit && frame()) {
        answerGood();
        ++n;
    }
    return n;
}

QByteArray getRegister(int memType, const char *address, int count, QByteArray values)
{
    GetRegisterData(0, memType, QString::fromLatin1(address), 0, &values, count);
    return values;
}

int setRegister(int memType, const char *address, const QByteArray &values, int count, int station,
                int hostId0, int hostId1)
{
    QByteArray copy = values;
    return SetRegisterData(QStringLiteral("host"), memType, QString::fromLatin1(address), station, &copy, count,
                           hostId0, hostId1);
}

PlcVar hostRequest(int memType, const char *address, int count, int direction, const QByteArray &data,
                   int deviceNo)
{
    PlcVar v;
    v.memType = memType;
    v.text2 = QString::fromLatin1(address);
    // Text addresses count from 1, elements from 0: "101" gives 100. Tests that set address
    // afterwards leave the text as it was.
    v.address = QString::fromLatin1(address).toInt() - 1;
    v.count = count;
    v.direction = direction;
    v.data = data;
    v.deviceNo = deviceNo;
    v.station = 1;
    return v;
}
