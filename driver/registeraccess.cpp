// The host's screens reading and setting values of the register image.
#include "vantrel.h"

#include "addresstext.h"
#include "callbackscope.h"
#include "requestqueue.h"
#include "xmessage.h"

#include <algorithm>

int Vantrel::getRegisterData(int memType, const QString &addressText, QByteArray *values, int count)
{
    if (!comInfo || !values)
        return 0;
    const int index = addressIndex(addressText);
    if (index < 0)
        return 0;
    QMutexLocker lock(&imageMutex);
    // Written in place: the copy-out only grows the array and overwrites the
    // range, so the host's bytes outside it stay where they are.
    if (comInfo->multiStation == 0)
        registerImage.copyOut(memType, index, count, *values);
    return 1;
}

int Vantrel::setRegisterData(const QString &text, int memType, const QString &addressText, int station,
                             const QByteArray *values, int count, int hostId0, int hostId1)
{
    if (!comInfo || !values)
        return 0;
    const int index = addressIndex(addressText);
    if (index < 0)
        return 0;

    PlcVar write;
    write.hostId0 = hostId0;
    write.hostId1 = hostId1;
    write.direction = DirectionWrite;
    write.framingFlag = comInfo->sumFraming;
    write.deviceNo = comInfo->localDevice;
    write.text1 = text;
    write.text2 = addressText;
    write.memType = memType;
    write.station = comInfo->multiStation != 0 ? station : comInfo->defaultStation;

    if (comInfo->writeMode != WriteModeQueue) {
        write.address = index;
        write.count = count;
        write.data = *values;
        writeThrough(write);
        return 1;
    }
    // Queuing takes listMutex, which a thread inside the callback holds already.
    if (!isKnownMemType(memType) || count < 1 || CallbackScope::isActive())
        return 0;

    // Pieces past the end of the area could not land anywhere: the range is
    // clipped to the area, which also bounds the work for any count.
    const int inside = int(std::min<qint64>(count, qint64(areaCapacity(memType)) - index));
    int result = 0;
    auto queuePiece = [&](const PlcVar &piece) {
        {
            QMutexLocker lock(&listMutex);
            result = queueWriteLocked(piece, false);
        }
        if (lastFailed)
            writeThrough(piece);
    };

    if (isBitMemType(memType)) {
        for (int i = 0; i < inside; ++i) {
            write.address = index + i;
            write.count = 1;
            write.data = QByteArray(1, i < values->size() ? values->at(i) : '\0');
            queuePiece(write);
        }
        return result;
    }

    if (comInfo->blockSize < 1)
        return 0;
    // Every piece must fit one multi-word write.
    const int pieceWords = std::min(comInfo->blockSize, snpx::kMaxWordsPerWrite);
    for (int first = 0; first < inside; first += pieceWords) {
        const int words = std::min(pieceWords, inside - first);
        QByteArray data = values->mid(2 * first, 2 * words);
        data.append(2 * words - data.size(), '\0');
        write.address = index + first;
        write.count = words;
        write.data = data;
        queuePiece(write);
    }
    return result;
}
