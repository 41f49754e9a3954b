/*
 * Builds each payload as a QJsonObject and turns it into bytes through one helper, so all of them
 * come out on a single line. The functions keep no state and read no clock: the caller passes the
 * time in milliseconds. QJsonObject sorts its keys, so the order of the inserts does not show in
 * the output.
 */
#include "payloads.h"

#include "variablevalue.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>

namespace {

QJsonValue jsonValue(const VariableConfig &variable, double value)
{
    // Checked first, so that a bit becomes true or false and not 1 or 0.
    if (variable.type == ValueType::Bool)
        return value != 0;
    if (!std::isfinite(value))
        return QJsonValue::Null;   // JSON has no NaN nor infinity
    return value;
}

QByteArray compact(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

} // namespace

QByteArray valuePayload(const VariableConfig &variable, const QVector<quint16> &elements, qint64 timestampMs,
                        Quality quality)
{
    const QVector<double> values = variableValues(variable, elements);
    QJsonObject o;
    // The configured count chooses the shape, not the number of values decoded, so a subscriber
    // sees the same shape each time. value(0) yields 0 instead of failing when the list is empty.
    if (variable.count == 1) {
        o.insert(QStringLiteral("value"), jsonValue(variable, values.value(0)));
    } else {
        QJsonArray array;
        for (double v : values)
            array.append(jsonValue(variable, v));
        o.insert(QStringLiteral("value"), array);
    }
    if (!variable.unit.isEmpty())
        o.insert(QStringLiteral("unit"), variable.unit);
    // JSON numbers are doubles, exact for whole numbers up to 2^53 (about 9.0e15); a time such as
    // 1767100000123 is far below that.
    o.insert(QStringLiteral("ts"), double(timestampMs));
    o.insert(QStringLiteral("quality"), quality == Quality::Good ? QStringLiteral("good") : QStringLiteral("stale"));
    return compact(o);
}

QByteArray linkStatusPayload(const LinkHealth &health, qint64 timestampMs)
{
    const snpx::Figures &f = health.figures;
    QJsonObject o;
    o.insert(QStringLiteral("status"), health.online ? QStringLiteral("online") : QStringLiteral("offline"));
    o.insert(QStringLiteral("state"), health.state);
    // Written even when empty, unlike the unit above, so readers can count on the key.
    o.insert(QStringLiteral("reason"), health.reason);
    o.insert(QStringLiteral("ts"), double(timestampMs));
    // The counters go through double as well and stay exact up to 2^53.
    o.insert(QStringLiteral("cycles"), double(f.readCycles));
    o.insert(QStringLiteral("exchanges"), double(f.exchanges));
    o.insert(QStringLiteral("goodReplies"), double(f.goodReplies));
    o.insert(QStringLiteral("retries"), double(f.retries));
    o.insert(QStringLiteral("giveUps"), double(f.giveUps));
    o.insert(QStringLiteral("cycleMs"), f.lastCycleMs);
    o.insert(QStringLiteral("lineUse"), f.lineUse);
    return compact(o);
}

QByteArray gatewayStatusPayload(bool online, const QString &reason, qint64 timestampMs)
{
    QJsonObject o;
    o.insert(QStringLiteral("status"), online ? QStringLiteral("online") : QStringLiteral("offline"));
    o.insert(QStringLiteral("reason"), reason);
    // Any negative time leaves the key out; 0 is a valid time and is written.
    if (timestampMs >= 0)
        o.insert(QStringLiteral("ts"), double(timestampMs));
    return compact(o);
}

QString outcomeName(WriteOutcome::Kind kind)
{
    switch (kind) {
    case WriteOutcome::Kind::Delivered: return QStringLiteral("delivered");
    case WriteOutcome::Kind::Refused: return QStringLiteral("refused");
    case WriteOutcome::Kind::Lost: return QStringLiteral("lost");
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, so a
    // compiler that warns about switches can point out a new kind not named here.
    return QString();
}

QByteArray writeOutcomePayload(const QString &link, const QString &name, const WriteOutcome &outcome,
                               qint64 timestampMs)
{
    QJsonObject o;
    o.insert(QStringLiteral("outcome"), outcomeName(outcome.kind));
    o.insert(QStringLiteral("reason"), outcome.reason);
    o.insert(QStringLiteral("link"), link);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("ts"), double(timestampMs));
    return compact(o);
}
