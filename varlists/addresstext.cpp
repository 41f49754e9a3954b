#include "addresstext.h"

namespace {

// Nine decimal digits always fit an int; longer texts may not.
constexpr int kPlainDigitsMax = 9;

// The value of a text made of 1 to 9 ASCII digits and nothing else, or -1.
int plainDecimal(const QString &text)
{
    const int size = text.size();
    if (size < 1 || size > kPlainDigitsMax)
        return -1;
    const QChar *chars = text.constData();
    int value = 0;
    for (int i = 0; i < size; ++i) {
        const ushort c = chars[i].unicode();
        if (c < '0' || c > '9')
            return -1;
        value = 10 * value + (c - '0');
    }
    return value;
}

} // namespace

int addressIndex(const QString &text)
{
    // Plain digits, as hosts write addresses, are read directly: a large
    // screen converts thousands of them. Every other text (signs, spaces,
    // other digits, long or overflowing numbers) goes to QString::toInt,
    // whose rule stays the one rule; for plain digits both agree.
    int value = plainDecimal(text);
    if (value < 0)
        value = text.toInt(nullptr, 10);
    // A text that does not convert gives 0, which is refused like any value below 1.
    return value <= 0 ? -1 : value - 1;
}
