#include "exporthost.h"

#include "areaaddress.h"

void resetDriver(ComInfo &info)
{
    RegistCallBackFuncIntf(nullptr, 0);
    // Byte-sum framing needs no attach, and with no retries left the first
    // failed exchange gives its request up and purges both queues.
    info = ComInfo{};
    info.sumFraming = 1;
    info.blockSize = 1;
    SetComInfo(&info);
    QList<ReadItem *> none;
    ReCreatReadVarList(&none);
    // One request of our own is given up last, so that every input starts
    // from the same "last exchange failed" state.
    PlcVar last;
    AddListOnceReadVar(&last, 1);
    for (int guard = 0; guard < 4096; ++guard) {
        SendFrame *frame = ComCommunication();
        if (!frame)
            break;
        info.retryCount = info.retryLimit;
        QByteArray nothing;
        DataCom(&nothing, 0);
    }
    info.retryCount = 0;
}

bool isAttachRequest(const SendFrame &frame) { return isAttachFrame(frame, false); }

int ImageSnapshot::tailStart(int memType)
{
    return qMax(0, areaCapacity(memType) - kTail);
}

ImageSnapshot ImageSnapshot::take()
{
    ImageSnapshot s;
    for (int m = 0; m < MemTypeCount; ++m) {
        GetRegisterData(0, m, QStringLiteral("1"), 0, &s.head[m], qMin(kHead, areaCapacity(m)));
        GetRegisterData(0, m, QString::number(tailStart(m) + 1), 0, &s.tail[m], kTail);
    }
    return s;
}
