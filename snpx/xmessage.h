// The two SNP-X request messages: the 24-byte X-request and the text-buffer
// message that carries the words of a multi-word write.
#ifndef SNPX_SNPX_XMESSAGE_H
#define SNPX_SNPX_XMESSAGE_H

#include "wirelayout.h"

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

// True when `offset` travels in the 16-bit offset field as it is. Anything
// else would be cut to its low bits and name another element of the PLC.
constexpr bool fitsOffsetField(qint64 offset) { return offset >= 0 && offset <= snpx::kMaxOffset; }

enum class SegmentDirection { Read, Write };

// Segment selector of a memory type code, or -1 when the code names no area.
int segmentSelector(int memType, SegmentDirection direction);

// Fields of an X-request; two-byte numbers carry the low 16 bits of their value,
// so the builders check that offset and length fit before they fill them.
struct XRequest {
    SnpxRequestCode code = SnpxRequestCode::Attach;
    quint8 selector = 0;
    int offset = 0;
    int length = 0;
    quint8 inlineData[2] = {0, 0};
    int textBufferLength = 0; // 0: no text-buffer message follows
};

// The 24 bytes of an X-request, BCC last.
QByteArray buildXRequest(const XRequest &request);
// The same into `into`, in its buffer when that is not shared and large enough.
void writeXRequest(const XRequest &request, QByteArray &into);
// A text-buffer message around `data`: ESC 'T', data, ETB, four zeros, BCC.
QByteArray buildTextBuffer(const QByteArray &data);
// The same around `length` data bytes: the `copied` bytes at `data`, then zeros.
QByteArray buildTextBuffer(const char *data, int copied, int length);
void writeTextBuffer(const char *data, int copied, int length, QByteArray &into);

#endif
