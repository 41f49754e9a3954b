#include "registerimage.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Capacities in elements, indexed by memory type code.
constexpr int kCapacity[MemTypeCount] = {
    10000, 10000, 10000, 7680, 256, 256, 256, 256, 256, // %I %Q %M %G %T %S %SA %SB %SC
    10001, 10001, 32768                                 // %AI %AQ %R
};

// Number of elements of [first, first + count) that lie inside [0, capacity).
// Negative starts are never inside, so they give 0 as well.
qint64 elementsInside(qint64 first, qint64 count, qint64 capacity)
{
    if (first < 0 || count <= 0 || first >= capacity)
        return 0;
    return std::min(count, capacity - first);
}

} // namespace

int areaCapacity(int memType)
{
    return isKnownMemType(memType) ? kCapacity[memType] : 0;
}

void storeBits(BitArea area, qint64 first, const QByteArray &data, qint64 count)
{
    const qint64 n = std::min<qint64>(elementsInside(first, count, area.capacityBits), data.size());
    for (qint64 i = 0; i < n; ++i) {
        const qint64 bit = first + i;
        const quint8 mask = quint8(1u << (bit % 8));
        if (quint8(data[int(i)]) == 1)
            area.bytes[bit / 8] |= mask;
        else
            area.bytes[bit / 8] &= quint8(~mask);
    }
}

void storeWords(WordArea area, qint64 first, const QByteArray &data, qint64 count)
{
    storeWords(area, first, data.constData(), data.size(), count);
}

void storeWords(WordArea area, qint64 first, const char *data, qint64 size, qint64 count)
{
    const qint64 n = std::min<qint64>(elementsInside(first, count, area.capacityWords), size / 2);
    if (n <= 0)
        return;
    // The data are low byte first: copied as they are on little-endian hosts, swapped on others.
    qFromLittleEndian<quint16>(data, n, area.words + first);
}

void storeAreaBytes(BitArea area, qint64 firstByte, const QByteArray &data, qint64 count)
{
    storeAreaBytes(area, firstByte, data.constData(), data.size(), count);
}

void storeAreaBytes(BitArea area, qint64 firstByte, const char *data, qint64 size, qint64 count)
{
    const qint64 n = std::min<qint64>(elementsInside(firstByte, count, bitAreaBytes(area.capacityBits)), size);
    if (n > 0)
        std::memcpy(area.bytes + firstByte, data, size_t(n));
}

void copyOutBits(BitArea area, qint64 first, qint64 count, QByteArray &out)
{
    const qint64 n = elementsInside(first, count, area.capacityBits);
    if (out.size() < n)
        out.resize(int(n));
    char *dst = out.data();
    for (qint64 i = 0; i < n; ++i) {
        const qint64 bit = first + i;
        dst[i] = char((area.bytes[bit / 8] >> (bit % 8)) & 1);
    }
}

void copyOutWords(WordArea area, qint64 first, qint64 count, QByteArray &out)
{
    const qint64 n = elementsInside(first, count, area.capacityWords);
    if (out.size() < 2 * n)
        out.resize(int(2 * n));
    char *dst = out.data();
    for (qint64 k = 0; k < n; ++k) {
        const quint16 w = area.words[first + k];
        dst[2 * k] = char(w & 0xFF);
        dst[2 * k + 1] = char(w >> 8);
    }
}

RegisterImage::RegisterImage()
{
    std::memset(areaI, 0, sizeof areaI);
    std::memset(areaQ, 0, sizeof areaQ);
    std::memset(areaM, 0, sizeof areaM);
    std::memset(areaS, 0, sizeof areaS);
    std::memset(areaSA, 0, sizeof areaSA);
    std::memset(areaSB, 0, sizeof areaSB);
    std::memset(areaSC, 0, sizeof areaSC);
    std::memset(areaT, 0, sizeof areaT);
    std::memset(areaG, 0, sizeof areaG);
    std::memset(areaAI, 0, sizeof areaAI);
    std::memset(areaAQ, 0, sizeof areaAQ);
    std::memset(areaR, 0, sizeof areaR);
}

BitArea RegisterImage::bitArea(int memType)
{
    quint8 *bytes = nullptr;
    switch (memType) {
    case MemI: bytes = areaI; break;
    case MemQ: bytes = areaQ; break;
    case MemM: bytes = areaM; break;
    case MemG: bytes = areaG; break;
    case MemT: bytes = areaT; break;
    case MemS: bytes = areaS; break;
    case MemSA: bytes = areaSA; break;
    case MemSB: bytes = areaSB; break;
    case MemSC: bytes = areaSC; break;
    default: return BitArea{};
    }
    return BitArea{bytes, kCapacity[memType]};
}

WordArea RegisterImage::wordArea(int memType)
{
    quint16 *words = nullptr;
    switch (memType) {
    case MemAI: words = areaAI; break;
    case MemAQ: words = areaAQ; break;
    case MemR: words = areaR; break;
    default: return WordArea{};
    }
    return WordArea{words, kCapacity[memType]};
}

void RegisterImage::writeThrough(const PlcVar &request)
{
    if (isBitMemType(request.memType))
        storeBits(bitArea(request.memType), request.address, request.data, request.count);
    else if (isWordMemType(request.memType))
        storeWords(wordArea(request.memType), request.address, request.data, request.count);
}

void RegisterImage::copyOut(int memType, qint64 index, qint64 count, QByteArray &values)
{
    if (isBitMemType(memType))
        copyOutBits(bitArea(memType), index, count, values);
    else if (isWordMemType(memType))
        copyOutWords(wordArea(memType), index, count, values);
}
