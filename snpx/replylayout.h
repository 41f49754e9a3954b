// The shape of a reply as the driver expects it, whatever framing built the
// request: ESC first, read data from byte 9, five more bytes, BCC last.
#ifndef SNPX_SNPX_REPLYLAYOUT_H
#define SNPX_SNPX_REPLYLAYOUT_H

namespace snpx {
constexpr int kReplyDataOffset = 9;
constexpr int kReplyOverhead = 15;     // length of a reply without data
constexpr int kAttachReplySize = 24;
constexpr char kAttachReplyLast = 0x69;
// Read lengths travel in a 16-bit field.
constexpr int kMaxReadCount = 0xFFFF;
} // namespace snpx

// Data bytes a read of `count` units returns: count bytes of bit memory, or
// 2 * count for words. -1 when the code names no area or the count does not
// fit the 16-bit length field.
int readDataLength(int memType, int count);

#endif
