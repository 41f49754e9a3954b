#include "busstations.h"

#include <QtCore/QSet>

QString busRefusal(const BusPlan &bus)
{
    if (bus.stations.isEmpty())
        return QStringLiteral("port '%1' lists no station").arg(bus.port);
    QSet<int> seen;
    for (int station : bus.stations) {
        if (station < 0 || station > BusLimits::maxStation)
            return QStringLiteral("port '%1': station %2 is not in 0..%3").arg(bus.port).arg(station).arg(BusLimits::maxStation);
        if (seen.contains(station))
            return QStringLiteral("port '%1': station %2 is listed twice").arg(bus.port).arg(station);
        seen.insert(station);
    }
    if (!bus.sumFraming && bus.stations.size() > 1)
        return QStringLiteral("port '%1': an SNP-X line keeps one PLC, not stations %2 and %3: an SNP-X request "
                              "carries no station, so every PLC on the line would answer it; give each PLC a port "
                              "of its own, or use the byte-sum framing, which carries the station")
            .arg(bus.port).arg(bus.stations.at(0)).arg(bus.stations.at(1));
    return QString();
}

QString busesRefusal(const QVector<BusPlan> &buses)
{
    QSet<QString> ports;
    for (const BusPlan &bus : buses) {
        if (ports.contains(bus.port))
            return QStringLiteral("port '%1' is named by two buses: name it once and list all its stations there")
                .arg(bus.port);
        ports.insert(bus.port);
        const QString refusal = busRefusal(bus);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}
