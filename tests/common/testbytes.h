// Byte strings written as the hex dumps they are documented as.
#ifndef SNPX_TESTS_TESTBYTES_H
#define SNPX_TESTS_TESTBYTES_H

#include "bcc.h"
#include "snpxdriver.h"

#include <QtCore/QByteArray>

#include <ostream>
#include <string>

// "1B 58 00 ..." -> bytes; spaces are skipped.
inline QByteArray hexBytes(const char *dump)
{
    return QByteArray::fromHex(QByteArray(dump));
}

inline std::string toHex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper().toStdString();
}

// So that a failing comparison prints hex, not raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray &bytes, std::ostream *os) { *os << toHex(bytes); }
QT_END_NAMESPACE

// A reply of `size` bytes as a PLC sends it: ESC, `data` from byte 9, BCC of
// all the other bytes last.
inline QByteArray replyOf(int size, const QByteArray &data = QByteArray())
{
    QByteArray r(size, '\0');
    r[0] = 0x1B;
    for (int i = 0; i < data.size() && 9 + i < size - 1; ++i)
        r[9 + i] = data[i];
    r[size - 1] = char(computeBcc(r.constData(), size - 1));
    return r;
}

inline PlcVar makeRequest(int memType, int address, int count, int direction = 0,
                          const QByteArray &data = QByteArray())
{
    PlcVar v;
    v.memType = memType;
    v.address = address;
    v.count = count;
    v.direction = direction;
    v.data = data;
    return v;
}

#endif
