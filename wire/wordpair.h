// 32-bit values carried in two 16-bit PLC words: which word holds the low
// half, and the pair as an integer or a float. Pure.
#ifndef SNPXWIRE_WORDPAIR_H
#define SNPXWIRE_WORDPAIR_H

#include <QtCore/QString>

enum class WordOrder { LowFirst, HighFirst };   // which word of a pair holds the low half

// "low-first", "high-first" (any case); false otherwise.
bool parseWordOrder(const QString &text, WordOrder *order);
QString wordOrderName(WordOrder order);

// The 32 bits of the words `first` and `second` (in address order).
quint32 pairValue(quint16 first, quint16 second, WordOrder order);
// The words, in address order, that carry `value`.
void splitPair(quint32 value, WordOrder order, quint16 *first, quint16 *second);

// The bits of an IEEE 754 single and back.
float floatFromBits(quint32 bits);
quint32 bitsFromFloat(float value);

#endif
