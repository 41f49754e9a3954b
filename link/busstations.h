// Which PLCs one serial line can carry. An SNP-X request names no station:
// every PLC on the line would take it as its own and answer at once, so an
// SNP-X line keeps one PLC. The byte-sum framing carries the station, so
// several PLCs can share a bus, each at its own address.
#ifndef SNPXLINK_BUSSTATIONS_H
#define SNPXLINK_BUSSTATIONS_H

#include <QtCore/QString>
#include <QtCore/QVector>

struct BusPlan {
    QString port;            // the line, as the configuration names it
    bool sumFraming = false;
    QVector<int> stations;   // the PLCs on it, by station address
};

namespace BusLimits {
constexpr int maxStation = 255;   // one byte in a byte-sum frame
} // namespace BusLimits

// Why `bus` cannot be polled as given; empty when it can.
QString busRefusal(const BusPlan &bus);

// Why these buses cannot run side by side (a port named by two of them, or
// one of them refused); empty when they can. A bus names its port once.
QString busesRefusal(const QVector<BusPlan> &buses);

#endif
