// The JSON the gateway publishes: a variable's value, a link's and the
// gateway's status, and a write's outcome. Compact, one object each. Pure.
#ifndef SNPXGATEWAY_PAYLOADS_H
#define SNPXGATEWAY_PAYLOADS_H

#include "plantconfig.h"

#include "snpx/linktypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVector>

enum class Quality { Good, Stale };

// {"value":21.5,"unit":"degC","ts":1767100000123,"quality":"good"}: the value
// typed and scaled as the variable says (an array when count > 1, booleans for
// bits, null for a float that is not a number); "unit" only when it has one.
QByteArray valuePayload(const VariableConfig &variable, const QVector<quint16> &elements, qint64 timestampMs,
                        Quality quality);

struct LinkHealth {
    bool online = false;
    QString state;        // the link's state by name
    QString reason;       // why offline, or the last error
    snpx::Figures figures;
};
// {"status":"online","state":"polling","reason":"","ts":...,"cycles":...,...}
QByteArray linkStatusPayload(const LinkHealth &health, qint64 timestampMs);
// {"status":"online"|"offline","reason":...,"ts":...}; without "ts" for the
// last will, which the broker sends at a time no one knows now.
QByteArray gatewayStatusPayload(bool online, const QString &reason, qint64 timestampMs = -1);

// How a write from the broker ended.
struct WriteOutcome {
    enum class Kind { Delivered, Refused, Lost };
    Kind kind = Kind::Refused;
    QString reason;
};
QString outcomeName(WriteOutcome::Kind kind);   // "delivered", "refused", "lost"
// {"outcome":"refused","reason":"...","link":...,"name":...,"ts":...}
QByteArray writeOutcomePayload(const QString &link, const QString &name, const WriteOutcome &outcome,
                               qint64 timestampMs);

#endif
