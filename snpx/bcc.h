// The SNP-X block check character.
#ifndef SNPX_SNPX_BCC_H
#define SNPX_SNPX_BCC_H

#include <QtCore/QtGlobal>

// XOR each of the first n bytes into r, then rotate r left one bit within 8 bits.
quint8 computeBcc(const char *bytes, quint16 n);

#endif
