#include "addresstext.h"

int addressIndex(const QString &text)
{
    // A text that does not convert gives 0, which is refused like any value below 1.
    const int value = text.toInt(nullptr, 10);
    return value <= 0 ? -1 : value - 1;
}
