/*
 * Stores bit areas (types 0 to 8) as packed bytes and word areas (types 9 to 11) as 16-bit values,
 * sized once in the constructor. Each accessor holds the one mutex while it touches them, so a
 * block read or write is not interleaved with another call, though two separate calls can be. Bad
 * types and positions are filtered here, so callers may pass on addresses straight from a request.
 */
#include "plcmemory.h"

#include "areaaddress.h"

#include <QtCore/QMutexLocker>

namespace {

bool isWordMem(int memType) { return memType >= 9 && memType <= 11; }
bool isBitMem(int memType) { return memType >= 0 && memType <= 8; }

} // namespace

PlcMemory::PlcMemory()
{
    // The division drops a remainder, so a capacity has to be a multiple of 8 for its last bits to
    // have storage.
    for (int m = 0; m < 9; ++m)
        bitAreas[m] = QVector<quint8>(areaCapacity(m) / 8, 0);
    for (int m = 9; m < 12; ++m)
        wordAreas[m - 9] = QVector<quint16>(areaCapacity(m), 0);
}

bool PlcMemory::bit(int memType, int index) const
{
    QMutexLocker lock(&mutex);
    // The type is tested first because it selects the array element. The sign is tested before the
    // division because -1 / 8 is 0 and would pass the size test.
    if (!isBitMem(memType) || index < 0 || index / 8 >= bitAreas[memType].size())
        return false;
    // Index 10 is bit 2 of byte 1.
    return (bitAreas[memType][index / 8] >> (index % 8)) & 1;
}

quint16 PlcMemory::word(int memType, int index) const
{
    QMutexLocker lock(&mutex);
    if (!isWordMem(memType) || index < 0 || index >= wordAreas[memType - 9].size())
        return 0;
    return wordAreas[memType - 9][index];
}

void PlcMemory::setBit(int memType, int index, bool on)
{
    QMutexLocker lock(&mutex);
    if (!isBitMem(memType) || index < 0 || index / 8 >= bitAreas[memType].size())
        return;
    quint8 &byte = bitAreas[memType][index / 8];
    const quint8 mask = static_cast<quint8>(1u << (index % 8));
    byte = on ? (byte | mask) : (byte & ~mask);
}

void PlcMemory::setWord(int memType, int index, quint16 value)
{
    QMutexLocker lock(&mutex);
    if (!isWordMem(memType) || index < 0 || index >= wordAreas[memType - 9].size())
        return;
    wordAreas[memType - 9][index] = value;
}

void PlcMemory::clear()
{
    QMutexLocker lock(&mutex);
    for (auto &area : bitAreas)
        area.fill(0);
    for (auto &area : wordAreas)
        area.fill(0);
}

QByteArray PlcMemory::bitBytes(int memType, int firstByte, int byteCount) const
{
    // Zero-filled at full length up front, so skipped positions read 0 and the caller gets the
    // size it asked for; a negative count gives an empty array.
    QByteArray out(qMax(byteCount, 0), '\0');
    QMutexLocker lock(&mutex);
    if (!isBitMem(memType))
        return out;
    const QVector<quint8> &area = bitAreas[memType];
    for (int j = 0; j < out.size(); ++j) {
        // The sum is 64-bit because firstByte can be as large as INT_MAX, where adding j would
        // overflow an int.
        const qint64 at = qint64(firstByte) + j;
        if (at >= 0 && at < area.size())
            out[j] = static_cast<char>(area[int(at)]);
    }
    return out;
}

QByteArray PlcMemory::wordBytes(int memType, int firstWord, int wordCount) const
{
    QByteArray out(2 * qMax(wordCount, 0), '\0');
    QMutexLocker lock(&mutex);
    if (!isWordMem(memType))
        return out;
    const QVector<quint16> &area = wordAreas[memType - 9];
    for (int k = 0; k < out.size() / 2; ++k) {
        const qint64 at = qint64(firstWord) + k;
        if (at >= 0 && at < area.size()) {
            // 0x1234 goes out as 34 12.
            out[2 * k] = static_cast<char>(area[int(at)] & 0xFF);
            out[2 * k + 1] = static_cast<char>(area[int(at)] >> 8);
        }
    }
    return out;
}

void PlcMemory::setBitBytes(int memType, int firstByte, const QByteArray &bytes)
{
    QMutexLocker lock(&mutex);
    if (!isBitMem(memType))
        return;
    QVector<quint8> &area = bitAreas[memType];
    for (int j = 0; j < bytes.size(); ++j) {
        const qint64 at = qint64(firstByte) + j;
        if (at >= 0 && at < area.size())
            area[int(at)] = static_cast<quint8>(bytes[j]);
    }
}

void PlcMemory::setWordBytes(int memType, int firstWord, const QByteArray &bytes)
{
    QMutexLocker lock(&mutex);
    if (!isWordMem(memType))
        return;
    QVector<quint16> &area = wordAreas[memType - 9];
    // Halving the size ignores an odd last byte.
    for (int k = 0; k < bytes.size() / 2; ++k) {
        const qint64 at = qint64(firstWord) + k;
        // The casts to quint8 keep a byte of 0x80 or more from sign-extending over the other half
        // of the word.
        if (at >= 0 && at < area.size())
            area[int(at)] = static_cast<quint16>(static_cast<quint8>(bytes[2 * k])
                                                 | (static_cast<quint8>(bytes[2 * k + 1]) << 8));
    }
}

void PlcMemory::step(int memType, int index)
{
    QMutexLocker lock(&mutex);
    if (isWordMem(memType)) {
        if (index >= 0 && index < wordAreas[memType - 9].size())
            ++wordAreas[memType - 9][index];
    } else if (isBitMem(memType)) {
        if (index >= 0 && index / 8 < bitAreas[memType].size())
            bitAreas[memType][index / 8] ^= static_cast<quint8>(1u << (index % 8));
    }
}
