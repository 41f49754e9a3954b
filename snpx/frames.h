// SNP-X request builders: pure functions from a request to the frames that
// carry it. An empty result means the request cannot be framed. The caller
// queues the frames and sets cycleCount 0 and cycleLimit to their number.
// The *Batch builders give the frames in place; the others the same frames
// in a list. The fill* forms refill a batch the caller keeps, reusing its
// frames' buffers; false, with the batch empty, where the others give no frame.
#ifndef SNPX_SNPX_FRAMES_H
#define SNPX_SNPX_FRAMES_H

#include "framebatch.h"
#include "snpxdriver.h"

// The 24-byte attach request; its frame carries an empty request.
SendFrame buildAttachFrame();
void fillAttachFrame(FrameBatch &frames);

// Bit memory (0..8): one bit write. Word memory (9..11): a one-word write, or
// an X-request and a text-buffer message for 2..123 words. Anything else, a
// word count outside 1..123, or an address (bit number or word index) outside
// 0..65535, gives no frame.
FrameBatch buildWriteBatch(const PlcVar &request);
bool fillWriteBatch(const PlcVar &request, FrameBatch &frames);
FrameList buildWriteFrames(const PlcVar &request);
// True when buildWriteFrames gives frames for the request.
bool canFrameWrite(const PlcVar &request);
FrameBatch buildBitWriteFrame(const PlcVar &request);
FrameBatch buildWordWriteFrames(const PlcVar &request);

// Bit memory: a read of `count` bytes from byte address / 8. Word memory: a
// read of `count` words. An unknown code, a count that the 16-bit length
// field cannot carry, a negative address, or an offset (address / 8, or the
// word index) above 65535 gives no frame.
FrameBatch buildReadBatch(const PlcVar &request);
bool fillReadBatch(const PlcVar &request, FrameBatch &frames);
FrameList buildReadFrame(const PlcVar &request);
FrameBatch buildByteReadFrame(const PlcVar &request);
FrameBatch buildWordReadFrame(const PlcVar &request);

#endif
