// The shape of a reply as the driver expects it, whatever framing built the
// request: ESC first, read data from byte 9, five more bytes, BCC last.
#ifndef SNPX_SNPX_REPLYLAYOUT_H
#define SNPX_SNPX_REPLYLAYOUT_H

#include "wirelayout.h"

// Data bytes a read of `count` units returns: count bytes of bit memory, or
// 2 * count for words. -1 when the code names no area or the count does not
// fit the 16-bit length field.
int readDataLength(int memType, int count);

#endif
