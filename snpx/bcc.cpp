#include "bcc.h"

#include <QtCore/QtEndian>

namespace {

constexpr int kLanes = 8; // bytes in one 64-bit word

quint8 byteAtATime(const uchar *data, int n)
{
    quint8 r = 0;
    for (int i = 0; i < n; ++i) {
        r ^= data[i];
        r = quint8((r << 1) | (r >> 7));
    }
    return r;
}

// XOR of every lane j of the word rotated right by j bits, in three halvings:
// the upper half's lanes are rotated by the difference and folded in.
quint8 foldLanes(quint64 lanes)
{
    const quint32 high4 = quint32(lanes >> 32);
    const quint32 x4 = quint32(lanes) ^ (((high4 >> 4) & 0x0F0F0F0Fu) | ((high4 << 4) & 0xF0F0F0F0u));
    const quint32 high2 = x4 >> 16;
    const quint32 x2 = (x4 & 0xFFFFu) ^ (((high2 >> 2) & 0x3F3Fu) | ((high2 << 6) & 0xC0C0u));
    const quint32 high1 = x2 >> 8;
    return quint8((x2 & 0xFFu) ^ (high1 >> 1) ^ (high1 << 7));
}

} // namespace

quint8 computeBcc(const char *bytes, int n)
{
    // Rotation distributes over XOR, so byte i ends up rotated left by n - i
    // bits, that is right by (i - n) mod 8, whatever came before it. Reading
    // eight bytes at a time in steps that end at byte n, byte i falls into lane
    // (i - n) mod 8 of the word: the words are XORed, and each lane rotated once.
    const uchar *data = reinterpret_cast<const uchar *>(bytes);
    if (n < kLanes)
        return byteAtATime(data, n);
    const int head = n % kLanes;
    // The first `head` bytes belong in the word's top lanes; the shift drops
    // the bytes after them, which the steps below read.
    quint64 lanes = head != 0 ? qFromLittleEndian<quint64>(data) << (8 * (kLanes - head)) : 0;
    for (int i = head; i < n; i += kLanes)
        lanes ^= qFromLittleEndian<quint64>(data + i);
    return foldLanes(lanes);
}
