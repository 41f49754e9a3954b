// The register image: the driver's local copy of PLC memory, one fixed area
// per memory type. Everything here is lock-free; the driver object holds
// imageMutex around every call.
//
// Bounds: a store or a copy-out whose range reaches past the end of its area
// handles the part inside the area and drops the rest. Nothing outside an
// area is ever read or written, whatever the index or count.
#ifndef SNPX_IMAGE_REGISTERIMAGE_H
#define SNPX_IMAGE_REGISTERIMAGE_H

#include "snpxdriver.h"

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

// A bit area: bits packed eight to a byte, least significant bit first.
struct BitArea {
    quint8 *bytes = nullptr;
    int capacityBits = 0;
};

// A word area: one 16-bit word per index.
struct WordArea {
    quint16 *words = nullptr;
    int capacityWords = 0;
};

constexpr int bitAreaBytes(int bits) { return (bits + 7) / 8; }

// Capacity in elements (bits or words) of an area; 0 for an unknown code.
int areaCapacity(int memType);

// Sets bit first + i from data byte i (only the value 1 sets it) for i < count;
// a bit without a data byte stays as it is.
void storeBits(BitArea area, qint64 first, const QByteArray &data, qint64 count);
// Sets word first + k from data bytes 2k (low) and 2k + 1 (high) for k < count;
// a word without both bytes stays as it is.
void storeWords(WordArea area, qint64 first, const QByteArray &data, qint64 count);
// Copies data byte j into area byte firstByte + j for j < count and j < data size.
void storeAreaBytes(BitArea area, qint64 firstByte, const QByteArray &data, qint64 count);
// The same two stores from the `size` bytes at `data`, which need not be a
// QByteArray of their own (a reply's data part, say).
void storeWords(WordArea area, qint64 first, const char *data, qint64 size, qint64 count);
void storeAreaBytes(BitArea area, qint64 firstByte, const char *data, qint64 size, qint64 count);

// Copy-out: element i of the range goes to out[i] (bits as bytes 1/0) or to
// out[2i], out[2i + 1] (words, low byte first). `out` grows when it is shorter
// and keeps its other bytes.
void copyOutBits(BitArea area, qint64 first, qint64 count, QByteArray &out);
void copyOutWords(WordArea area, qint64 first, qint64 count, QByteArray &out);

class RegisterImage {
public:
    RegisterImage();

    // A view of the area of a bit or word code; an empty view for other codes.
    BitArea bitArea(int memType);
    WordArea wordArea(int memType);

    // Copies the data of a write request into its area. Unknown codes change nothing.
    void writeThrough(const PlcVar &request);
    // Copies `count` elements from `index` on into `values` (see copyOutBits).
    // Unknown codes leave `values` as it is.
    void copyOut(int memType, qint64 index, qint64 count, QByteArray &values);

private:
    // Declared in the driver object's order: %I %Q %M %S %SA %SB %SC %T %G %AI %AQ %R.
    quint8 areaI[bitAreaBytes(10000)];
    quint8 areaQ[bitAreaBytes(10000)];
    quint8 areaM[bitAreaBytes(10000)];
    quint8 areaS[bitAreaBytes(256)];
    quint8 areaSA[bitAreaBytes(256)];
    quint8 areaSB[bitAreaBytes(256)];
    quint8 areaSC[bitAreaBytes(256)];
    quint8 areaT[bitAreaBytes(256)];
    quint8 areaG[bitAreaBytes(7680)];
    quint16 areaAI[10001];
    quint16 areaAQ[10001];
    quint16 areaR[32768];
};

#endif
