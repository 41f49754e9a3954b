/*
 * Converts an exchange record to a flat JSON object and back. Writing takes the record as it is,
 * while reading passes each field through a helper that checks its type before converting it. The
 * reader fills a local record and copies it out only when every field has passed, so a failed read
 * leaves the caller's record untouched. Members without a key, such as var, echo and error, come
 * back at their defaults.
 */
#include "exchangejson.h"

#include <QtCore/QJsonValue>

#include <cctype>

#include <cmath>

namespace {

double roundedMs(double ms) { return std::round(ms * 1000.0) / 1000.0; }

bool hexField(const QJsonObject &o, const char *key, QByteArray *bytes)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    // Checked by hand because fromHex skips characters that are not hex digits and would accept
    // damaged text. An empty string passes and gives no bytes, as when no reply came.
    const QByteArray text = v.toString().toLatin1();
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    if (text.size() % 2 != 0)
        return false;
    *bytes = QByteArray::fromHex(text);
    return true;
}

bool numberField(const QJsonObject &o, const char *key, double *value)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return false;
    *value = v.toDouble();
    return true;
}

// The range is tested before the cast, since converting a double that Int cannot hold is
// undefined. A fraction is cut off: 24.7 gives 24.
template <typename Int>
bool intField(const QJsonObject &o, const char *key, Int *value, double limit = 1e9)
{
    double d = 0;
    if (!numberField(o, key, &d) || d < -limit || d > limit)
        return false;
    *value = static_cast<Int>(d);
    return true;
}

} // namespace

QJsonObject exchangeJson(const ExchangeRecord &r)
{
    return QJsonObject{
        {QStringLiteral("sent"), QString::fromLatin1(r.sent.toHex().toUpper())},
        {QStringLiteral("received"), QString::fromLatin1(r.received.toHex().toUpper())},
        {QStringLiteral("attach"), r.attach},
        {QStringLiteral("replyLength"), r.replyLength},
        {QStringLiteral("discarded"), r.discarded},
        {QStringLiteral("sendStartMs"), roundedMs(r.sendStartMs)},
        {QStringLiteral("sendEndMs"), roundedMs(r.sendEndMs)},
        {QStringLiteral("replyStartMs"), r.replyStartMs < 0 ? -1.0 : roundedMs(r.replyStartMs)},
        {QStringLiteral("replyEndMs"), roundedMs(r.replyEndMs)},
        {QStringLiteral("outcome"), outcomeName(r.outcome)},
        {QStringLiteral("result"), r.result},
    };
}

bool outcomeFromName(const QString &name, ExchangeOutcome *outcome)
{
    // Relies on the outcomes being numbered from 0 without gaps, so a new one needs both a higher
    // exchangeOutcomeCount and a name. A missing outcome arrives as empty text and matches none.
    for (int i = 0; i < exchangeOutcomeCount; ++i) {
        const auto o = static_cast<ExchangeOutcome>(i);
        if (outcomeName(o) == name) {
            *outcome = o;
            return true;
        }
    }
    return false;
}

bool exchangeFromJson(const QJsonObject &o, ExchangeRecord *r)
{
    ExchangeRecord out;
    const QJsonValue attach = o.value(QLatin1String("attach"));
    if (!hexField(o, "sent", &out.sent) || !hexField(o, "received", &out.received) || !attach.isBool()
        || !intField(o, "replyLength", &out.replyLength) || !intField(o, "discarded", &out.discarded, 1e15)
        || !numberField(o, "sendStartMs", &out.sendStartMs) || !numberField(o, "sendEndMs", &out.sendEndMs)
        || !numberField(o, "replyStartMs", &out.replyStartMs) || !numberField(o, "replyEndMs", &out.replyEndMs)
        || !intField(o, "result", &out.result)
        || !outcomeFromName(o.value(QLatin1String("outcome")).toString(), &out.outcome))
        return false;
    out.attach = attach.toBool();
    *r = out;
    return true;
}
