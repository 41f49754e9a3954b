// The SNP-X block check character.
#ifndef SNPX_SNPX_BCC_H
#define SNPX_SNPX_BCC_H

#include <QtCore/QtGlobal>

// XOR each of the first n bytes into r, then rotate r left one bit within 8 bits.
// n is a full count: a reply may be longer than a 16-bit field could say.
// A negative n gives 0.
quint8 computeBcc(const char *bytes, int n);

#endif
