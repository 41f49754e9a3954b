#include "stationimage.h"

#include <algorithm>

quint64 StationImage::key(int station, int memType, qint64 element)
{
    return (static_cast<quint64>(static_cast<quint8>(station)) << 56) | (static_cast<quint64>(static_cast<quint8>(memType)) << 48)
        | (static_cast<quint64>(element) & 0xFFFFFFFFFFFFULL);
}

void StationImage::store(int station, int memType, int address, int count, const QByteArray &data)
{
    if (address < 0 || count <= 0 || !isKnownMemType(memType))
        return;
    if (isBitArea(memType)) {
        const int bytes = std::min(count, static_cast<int>(data.size()));
        for (int b = 0; b < bytes; ++b) {
            for (int bit = 0; bit < 8; ++bit)
                elements.insert(key(station, memType, qint64(address) + 8 * b + bit), (quint8(data.at(b)) >> bit) & 1);
        }
        return;
    }
    const int words = std::min(count, static_cast<int>(data.size() / 2));
    for (int w = 0; w < words; ++w)
        elements.insert(key(station, memType, qint64(address) + w),
                        static_cast<quint16>(quint8(data.at(2 * w)) | (quint8(data.at(2 * w + 1)) << 8)));
}

QVector<quint16> StationImage::values(int station, const AreaRange &range) const
{
    QVector<quint16> out;
    if (range.count <= 0 || range.address < 1 || !isKnownMemType(range.memType))
        return out;
    out.reserve(range.count);
    for (int i = 0; i < range.count; ++i) {
        const auto it = elements.constFind(key(station, range.memType, qint64(range.address) - 1 + i));
        if (it == elements.cend())
            return {};
        out.append(it.value());
    }
    return out;
}
