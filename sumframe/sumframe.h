// Byte-sum framed requests: the request serialised field by field, big-endian,
// ending in the 8-bit sum of every byte before it. Replies are judged exactly
// as SNP-X replies are.
#ifndef SNPX_SUMFRAME_SUMFRAME_H
#define SNPX_SUMFRAME_SUMFRAME_H

#include "framebatch.h"
#include "snpxdriver.h"
#include "wirelayout.h"

#include <QtCore/QByteArray>

// The frame bytes: header from the request, `payload` (the data of a write),
// then the sum byte. Byte 0 is the total length modulo 256.
QByteArray encodeSumFrame(const PlcVar &request, const QByteArray &payload);
// The same into `into`, in its buffer when that is not shared and large enough.
void writeSumFrame(const PlcVar &request, const QByteArray &payload, QByteArray &into);

// The low 8 bits of the sum of the first n bytes.
quint8 byteSum(const char *bytes, int n);

// The 32-bit address field carries any address from 0 on; a negative one
// would go out as a large unsigned number and names no element.
inline bool fitsSumAddressField(const PlcVar &request) { return request.address >= 0; }

// A read: 22 bytes, reply 15 + data bytes with data from byte 9. A request of
// a code that names no area still gets its frame, expecting a 15-byte reply
// without data: the framing carries any code and the device decides. A count
// that the 16-bit count field cannot carry, or a negative address, gives no frame.
// The *Batch builders give the frame in place; the others the same frame in a list.
// The fill* forms refill a batch the caller keeps; false, with the batch empty, for no frame.
FrameBatch buildSumReadBatch(const PlcVar &request);
bool fillSumReadBatch(const PlcVar &request, FrameBatch &frames);
FrameList buildSumReadFrame(const PlcVar &request);

// A write: 22 + size of data bytes, all of data carried; reply 15 bytes. A
// negative address gives no frame.
FrameBatch buildSumWriteBatch(const PlcVar &request);
bool fillSumWriteBatch(const PlcVar &request, FrameBatch &frames);
FrameList buildSumWriteFrame(const PlcVar &request);
// The framing carries any code and count; only the address is checked.
inline bool canFrameSumWrite(const PlcVar &request) { return fitsSumAddressField(request); }

#endif
