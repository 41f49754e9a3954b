#include "bcc.h"

quint8 computeBcc(const char *bytes, quint16 n)
{
    quint8 r = 0;
    for (quint16 i = 0; i < n; ++i) {
        r ^= quint8(bytes[i]);
        r = quint8((r << 1) | (r >> 7));
    }
    return r;
}
