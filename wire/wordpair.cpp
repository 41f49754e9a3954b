#include "wordpair.h"

#include <cstring>

bool parseWordOrder(const QString &text, WordOrder *order)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("low-first"))
        *order = WordOrder::LowFirst;
    else if (t == QLatin1String("high-first"))
        *order = WordOrder::HighFirst;
    else
        return false;
    return true;
}

QString wordOrderName(WordOrder order)
{
    return order == WordOrder::LowFirst ? QStringLiteral("low-first") : QStringLiteral("high-first");
}

quint32 pairValue(quint16 first, quint16 second, WordOrder order)
{
    return order == WordOrder::LowFirst ? (quint32(second) << 16) | first : (quint32(first) << 16) | second;
}

void splitPair(quint32 value, WordOrder order, quint16 *first, quint16 *second)
{
    const quint16 low = static_cast<quint16>(value & 0xFFFF);
    const quint16 high = static_cast<quint16>(value >> 16);
    *first = order == WordOrder::LowFirst ? low : high;
    *second = order == WordOrder::LowFirst ? high : low;
}

float floatFromBits(quint32 bits)
{
    float f = 0;
    static_assert(sizeof f == sizeof bits, "a float is 32 bits");
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

quint32 bitsFromFloat(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
