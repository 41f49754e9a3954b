// The round trip of each answered exchange, from the request's first byte
// out to the reply's first byte in: over a network line it holds the
// network's time both ways, the device server's and the PLC's.
#ifndef SNPXHOST_ROUNDTRIP_H
#define SNPXHOST_ROUNDTRIP_H

#include "exchangerecord.h"

#include <QtCore/QString>

struct RoundTrips {
    quint64 count = 0;
    double totalMs = 0;
    double maxMs = 0;
    double lastMs = 0;

    void add(const ExchangeRecord &record);   // exchanges without a reply do not count
    QString figure() const;                   // one line of the figures
};

#endif
