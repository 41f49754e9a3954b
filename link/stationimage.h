// The values of the PLCs on a shared bus, by station. A link that serves
// several stations keeps no register image in the driver (one image cannot
// stand for several PLCs), so the host keeps one per station, from the
// read replies the driver judged good.
#ifndef SNPXHOST_STATIONIMAGE_H
#define SNPXHOST_STATIONIMAGE_H

#include "areaaddress.h"
#include "snpxdriver.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QVector>

class StationImage {
public:
    // The data of a good reply to one read block, with the block's address and
    // count as the driver cut them: words from a word index, or bytes of bits
    // (lowest bit first) from a bit number. Data beyond `count` are ignored.
    void store(int station, int memType, int address, int count, const QByteArray &data);
    // `range` of `station` as last read, one value per element (bits 0 or 1);
    // empty while any element of it has never come.
    QVector<quint16> values(int station, const AreaRange &range) const;
    void clear() { elements.clear(); }

private:
    static quint64 key(int station, int memType, qint64 element);
    QHash<quint64, quint16> elements;
};

#endif
