/*
 * Brings each accepted form of payload to one comma-separated text and has encodeValues() turn
 * that into elements. Only a payload that starts with a brace or bracket goes through the JSON
 * parser; a bare 12.5 or true is already the text wanted. The test for fractions comes after both
 * paths meet, so it holds for either form. Each failure returns at once with its own message.
 */
#include "setpayload.h"

#include "variablevalue.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>

namespace {

// A scaled variable is left out even when its raw type is an integer, since its scaled value may
// have a fraction.
bool isWholeType(const VariableConfig &v) { return !v.scaled && v.type != ValueType::Float32 && v.type != ValueType::Bool; }

// One JSON value as the plain text encodeValues() takes.
bool jsonText(const VariableConfig &v, const QJsonValue &value, QString *text, QString *error)
{
    if (v.type == ValueType::Bool) {
        if (value.isBool()) {
            *text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            return true;
        }
        // The numbers 0 and 1 pass as "0" and "1"; 2 or the string "true" is refused.
        if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1)) {
            *text = QString::number(value.toDouble());
            return true;
        }
        *error = QStringLiteral("wrong type for '%1': a bool (true, false, 0 or 1)").arg(v.name);
        return false;
    }
    // No conversion is tried, so the string "12" is refused in JSON. An accepted number is written
    // with 17 significant digits, enough to read back the same double: 0.1 becomes
    // 0.10000000000000001.
    if (!value.isDouble()) {
        *error = QStringLiteral("wrong type for '%1': a number, not %2")
                     .arg(v.name, value.isBool()     ? QStringLiteral("a boolean")
                                  : value.isString() ? QStringLiteral("a string")
                                  : value.isNull()   ? QStringLiteral("null")
                                                     : QStringLiteral("an object or array"));
        return false;
    }
    *text = QString::number(value.toDouble(), 'g', 17);
    return true;
}

bool textFromJson(const VariableConfig &v, const QJsonDocument &doc, QString *text, QString *error)
{
    QJsonValue value;
    // A parsed document is either an object or an array. Keys other than "value" are ignored.
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        if (!o.contains(QStringLiteral("value"))) {
            *error = QStringLiteral("a JSON write is {\"value\": ...}");
            return false;
        }
        value = o.value(QStringLiteral("value"));
    } else {
        value = doc.array();
    }
    if (!value.isArray())
        return jsonText(v, value, text, error);
    const QJsonArray array = value.toArray();
    if (array.isEmpty()) {
        *error = QStringLiteral("no value to write");
        return false;
    }
    QStringList parts;
    // [1,2.5] becomes "1,2.5". The first bad element ends the whole write, and a nested array is
    // one, as jsonText() takes single values only.
    for (const QJsonValue &element : array) {
        QString part;
        if (!jsonText(v, element, &part, error))
            return false;
        parts << part;
    }
    *text = parts.join(QLatin1Char(','));
    return true;
}

} // namespace

bool parseSetPayload(const VariableConfig &variable, const QByteArray &payload, QVector<quint16> *elements,
                     QString *error)
{
    // Measured before trimming and parsing, so surrounding blanks count too: 4096 bytes pass, 4097
    // do not.
    if (payload.size() > maxSetPayloadBytes) {
        *error = QStringLiteral("oversized: %1 bytes, at most %2").arg(payload.size()).arg(maxSetPayloadBytes);
        return false;
    }
    const QByteArray trimmed = payload.trimmed();
    if (trimmed.isEmpty()) {
        *error = QStringLiteral("no value to write");
        return false;
    }
    QString text;
    if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
        QJsonParseError parsed;
        const QJsonDocument doc = QJsonDocument::fromJson(trimmed, &parsed);
        if (parsed.error != QJsonParseError::NoError) {
            *error = QStringLiteral("not JSON: %1 at byte %2").arg(parsed.errorString()).arg(parsed.offset);
            return false;
        }
        if (!textFromJson(variable, doc, &text, error))
            return false;
    } else {
        // Plain text is UTF-8; a byte that is not stays visible in the error.
        text = QString::fromUtf8(trimmed);
        // fromUtf8() puts the replacement character where bytes are not valid UTF-8, so finding
        // it, or a zero character, means binary data.
        if (text.contains(QChar(0)) || text.contains(QChar::ReplacementCharacter)) {
            *error = QStringLiteral("not a number: the payload is not text");
            return false;
        }
    }
    if (isWholeType(variable)) {
        for (const QString &part : text.split(QLatin1Char(','))) {
            bool ok = false;
            const double value = part.trimmed().toDouble(&ok);
            // "3.0" passes, "1, 2.5" fails at its second part. A part that is no finite number is
            // let through here, for encodeValues() to judge.
            if (ok && std::isfinite(value) && value != std::floor(value)) {
                *error = QStringLiteral("wrong type for '%1': %2 takes whole numbers, not %3")
                             .arg(variable.name, valueTypeName(variable.type), part.trimmed());
                return false;
            }
        }
    }
    return encodeValues(variable, text, elements, error);
}
