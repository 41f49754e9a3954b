// What the gateway counts, for its metrics: the broker's side and each link's.
#ifndef SNPXGATEWAY_GATEWAYFIGURES_H
#define SNPXGATEWAY_GATEWAYFIGURES_H

#include "snpx/linktypes.h"

#include <QtCore/QString>

struct BrokerFigures {
    quint64 published = 0;       // messages handed to the broker
    quint64 replaced = 0;        // waiting values that a newer one of the same topic replaced
    quint64 dropped = 0;         // the oldest waiting, past the queue's limit
    quint64 connects = 0;        // sessions opened (the first one and every reconnect)
    int waiting = 0;
    bool connected = false;
};

struct LinkFigures {
    QString name;
    snpx::Figures figures;
    quint64 attaches = 0;
    quint64 writesDelivered = 0;
    quint64 writesLost = 0;      // refused by the PLC or the link, or lost on the way
    quint64 writesRefused = 0;   // refused by the gateway before the link: a bad payload, not writable, offline
    bool online = false;
};

#endif
