// The records are shared with the host by address: their layout is binary
// interface. The 32-bit offsets are the ones hosts are built against.
#include "snpxdriver.h"

#include <cstddef>

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

static_assert(sizeof(int) == 4, "records use 32-bit ints");

#define SNPX_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "::" #field)

// ComInfo holds only ints: the same offsets in every build.
SNPX_AT(ComInfo, hostReserved0, 0x00);
SNPX_AT(ComInfo, blockSize, 0x10);
SNPX_AT(ComInfo, hostReserved1, 0x14);
SNPX_AT(ComInfo, defaultStation, 0x18);
SNPX_AT(ComInfo, retryLimit, 0x1C);
SNPX_AT(ComInfo, retryCount, 0x20);
SNPX_AT(ComInfo, multiStation, 0x24);
SNPX_AT(ComInfo, needAttach, 0x28);
SNPX_AT(ComInfo, cycleLimit, 0x2C);
SNPX_AT(ComInfo, cycleCount, 0x30);
SNPX_AT(ComInfo, clearOnSet, 0x34);
SNPX_AT(ComInfo, sumFraming, 0x38);
SNPX_AT(ComInfo, localDevice, 0x3C);
SNPX_AT(ComInfo, writeMode, 0x40);
SNPX_AT(ComInfo, readCycleDone, 0x44);
SNPX_AT(ComInfo, hostHandle, 0x48);

static_assert(sizeof(QString) == sizeof(void *) && sizeof(QByteArray) == sizeof(void *),
              "Qt text and byte fields are one-pointer handles");

#if defined(__i386__) || defined(_M_IX86)
SNPX_AT(PlcVar, hostId0, 0);
SNPX_AT(PlcVar, hostId1, 4);
SNPX_AT(PlcVar, direction, 8);
SNPX_AT(PlcVar, framingFlag, 12);
SNPX_AT(PlcVar, deviceNo, 16);
SNPX_AT(PlcVar, result, 20);
SNPX_AT(PlcVar, text1, 24);
SNPX_AT(PlcVar, text2, 28);
SNPX_AT(PlcVar, memType, 32);
SNPX_AT(PlcVar, address, 36);
SNPX_AT(PlcVar, station, 40);
SNPX_AT(PlcVar, count, 44);
SNPX_AT(PlcVar, param1, 48);
SNPX_AT(PlcVar, param2, 52);
SNPX_AT(PlcVar, data, 56);
static_assert(sizeof(PlcVar) == 60, "PlcVar is 60 bytes");

SNPX_AT(SendFrame, bytes, 0);
SNPX_AT(SendFrame, sendLength, 4);
SNPX_AT(SendFrame, replyLength, 8);
SNPX_AT(SendFrame, replyDataOffset, 12);
SNPX_AT(SendFrame, replyDataLength, 16);
SNPX_AT(SendFrame, var, 20);
SNPX_AT(SendFrame, aux3, 80);
SNPX_AT(SendFrame, aux4, 84);
SNPX_AT(SendFrame, aux5, 88);
static_assert(sizeof(SendFrame) == 92, "SendFrame is 92 bytes");

SNPX_AT(ReadItem, memType, 1);
SNPX_AT(ReadItem, addressText, 8);
SNPX_AT(ReadItem, text1, 12);
SNPX_AT(ReadItem, count, 16);
#else
// 64-bit: the same field order and widths, handles eight bytes wide.
SNPX_AT(PlcVar, text1, 24);
SNPX_AT(PlcVar, memType, 40);
SNPX_AT(PlcVar, data, 64);
SNPX_AT(SendFrame, var, 24);
SNPX_AT(ReadItem, addressText, 8);
SNPX_AT(ReadItem, count, 24);
#endif
