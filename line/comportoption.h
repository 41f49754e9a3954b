// COM-PORT-OPTION: the serial settings a host asks a device server for, and
// the server's answers. Pure: a setting in, the bytes of its request out;
// a sub-negotiation in, the setting the server applied out.
#ifndef SNPXHOST_COMPORTOPTION_H
#define SNPXHOST_COMPORTOPTION_H

#include "linesettings.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVector>

namespace ComPort {

constexpr quint8 SetBaudRate = 1;     // value: 4 bytes, network order
constexpr quint8 SetDataSize = 2;     // value: 1 byte, 5..8
constexpr quint8 SetParity = 3;       // value: 1 byte, below
constexpr quint8 SetStopSize = 4;     // value: 1 byte, below
// The server answers command c with c + 100 and the value it applied.
constexpr quint8 answerOffset = 100;

constexpr quint8 ParityNone = 1;
constexpr quint8 ParityOdd = 2;
constexpr quint8 ParityEven = 3;
constexpr quint8 StopOne = 1;
constexpr quint8 StopTwo = 2;

struct Setting {
    quint8 command = 0;
    quint32 value = 0;
    bool operator==(const Setting &o) const { return command == o.command && value == o.value; }
};

// Baud rate, data size, parity and stop size of `line`, in that order.
QVector<Setting> settingsFor(const LineSettings &line);
// IAC SB 44 command value IAC SE.
QByteArray request(const Setting &setting);
// The setting a server's sub-negotiation payload (after the option byte)
// reports; false when it answers none of the four settings (a notification,
// or malformed).
bool readAnswer(const QByteArray &payload, Setting *answer);
// "baud rate 19200", "parity even", ...
QString describe(const Setting &setting);

} // namespace ComPort

#endif
