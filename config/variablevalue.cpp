/*
 * Converts between a variable's 16-bit elements and its numbers, in both directions. On the way
 * in, variableValues() decodes each value by type and applies the scale, and valueText() turns one
 * such number into text. On the way out, encodeValues() splits the text at commas and has each
 * part encoded onto one list, which the caller gets only if every part is good. Nothing is kept
 * between calls.
 */
#include "variablevalue.h"

#include "wordpair.h"

#include <QtCore/QStringList>

#include <cmath>

namespace {

// `index` counts values, not elements: with two elements per value, value 2 starts at element 4.
double rawValue(const VariableConfig &v, const QVector<quint16> &e, int index)
{
    const auto at = [&e](int i) -> quint16 { return i >= 0 && i < e.size() ? e.at(i) : 0; };
    const int first = index * elementsPerValue(v.type);
    switch (v.type) {
    case ValueType::Bool: return at(first) ? 1 : 0;
    // The cast brings back the sign: 0xFFFE reads as -2, not 65534.
    case ValueType::Int16: return static_cast<qint16>(at(first));
    case ValueType::UInt32: return pairValue(at(first), at(first + 1), v.order);
    case ValueType::Int32: return static_cast<qint32>(pairValue(at(first), at(first + 1), v.order));
    case ValueType::Float32: return floatFromBits(pairValue(at(first), at(first + 1), v.order));
    default: return at(first);
    }
}

// Doubles hold all these bounds exactly, so a value can be compared before it is cast to an
// integer.
struct IntegerRange {
    double min;
    double max;
};

IntegerRange rangeOf(ValueType type)
{
    switch (type) {
    case ValueType::Int16: return {-32768.0, 32767.0};
    case ValueType::UInt32: return {0.0, 4294967295.0};
    case ValueType::Int32: return {-2147483648.0, 2147483647.0};
    default: return {0.0, 65535.0};
    }
}

bool encodeBool(const QString &text, QVector<quint16> *out, QString *error)
{
    const QString t = text.toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true"))
        out->append(1);
    else if (t == QLatin1String("0") || t == QLatin1String("false"))
        out->append(0);
    else {
        *error = QStringLiteral("bad value '%1' for a bool: 0, 1, true or false").arg(text);
        return false;
    }
    return true;
}

bool encodeNumber(const VariableConfig &v, const QString &text, QVector<quint16> *out, QString *error)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        *error = QStringLiteral("bad value '%1' for %2: a number").arg(text, valueTypeName(v.type));
        return false;
    }
    // The inverse of variableValues(): with a scale of 0.5, the text 12 is written as raw 24.
    const double raw = v.scaled ? value / v.scale : value;
    quint32 bits = 0;
    if (v.type == ValueType::Float32) {
        // Checked before the cast, since converting a double beyond the range of float is
        // undefined.
        if (std::fabs(raw) > 3.4028234663852886e38) {
            *error = QStringLiteral("value %1 does not fit a float").arg(text);
            return false;
        }
        bits = bitsFromFloat(static_cast<float>(raw));
    } else {
        // Rounding comes before the range check: for an upper bound of 65535, 65535.4 still fits
        // and 65535.5 becomes 65536 and is refused.
        const double whole = std::round(raw);
        const IntegerRange range = rangeOf(v.type);
        if (whole < range.min || whole > range.max) {
            *error = QStringLiteral("value %1%2 out of range for %3 (%4..%5)")
                         .arg(text, v.scaled ? QStringLiteral(" (raw %1)").arg(whole, 0, 'f', 0) : QString(),
                              valueTypeName(v.type))
                         .arg(range.min, 0, 'f', 0).arg(range.max, 0, 'f', 0);
            return false;
        }
        // Casting a negative double straight to an unsigned type is undefined, so it goes through
        // qint64: -2 becomes 0xFFFFFFFE, whose low half 0xFFFE is the Int16 pattern.
        bits = whole < 0 ? static_cast<quint32>(static_cast<qint64>(whole)) : static_cast<quint32>(whole);
    }
    if (elementsPerValue(v.type) == 1) {
        out->append(static_cast<quint16>(bits & 0xFFFF));
        return true;
    }
    quint16 first = 0;
    quint16 second = 0;
    // Must use the same order as pairValue() in rawValue(), or a written value would read back
    // with its words swapped.
    splitPair(bits, v.order, &first, &second);
    out->append(first);
    out->append(second);
    return true;
}

} // namespace

QVector<double> variableValues(const VariableConfig &variable, const QVector<quint16> &elements)
{
    QVector<double> values;
    values.reserve(variable.count);
    for (int i = 0; i < variable.count; ++i) {
        const double raw = rawValue(variable, elements, i);
        values.append(variable.scaled ? raw * variable.scale : raw);
    }
    return values;
}

// The tests for nan and inf come before the cast to qint64, which is undefined for both.
QString valueText(const VariableConfig &variable, double value)
{
    if (variable.type == ValueType::Bool)
        return value != 0 ? QStringLiteral("true") : QStringLiteral("false");
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (!variable.scaled && variable.type != ValueType::Float32)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 7);
}

// Fewer values than the variable holds are accepted and give just their own elements. Empty text,
// or a gap as in "1,,2", yields an empty part, which both encoders refuse.
bool encodeValues(const VariableConfig &variable, const QString &text, QVector<quint16> *elements, QString *error)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() > variable.count) {
        *error = QStringLiteral("%1 values for '%2', which holds %3").arg(parts.size()).arg(variable.name).arg(variable.count);
        return false;
    }
    QVector<quint16> out;
    for (const QString &part : parts) {
        const QString t = part.trimmed();
        const bool ok = variable.type == ValueType::Bool ? encodeBool(t, &out, error) : encodeNumber(variable, t, &out, error);
        if (!ok)
            return false;
    }
    *elements = out;
    return true;
}
