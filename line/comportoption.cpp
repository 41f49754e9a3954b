#include "comportoption.h"

#include "telnetcodec.h"

#include <QtCore/QtEndian>

namespace ComPort {

namespace {

constexpr int baudBytes = 4;

quint8 parityCode(char parity)
{
    switch (parity) {
    case 'E': return ParityEven;
    case 'O': return ParityOdd;
    default: return ParityNone;
    }
}

int valueBytes(quint8 command) { return command == SetBaudRate ? baudBytes : 1; }

} // namespace

QVector<Setting> settingsFor(const LineSettings &line)
{
    return {
        {SetBaudRate, quint32(line.baud)},
        {SetDataSize, quint32(line.dataBits)},
        {SetParity, parityCode(line.parity)},
        {SetStopSize, line.stopBits == 2 ? StopTwo : StopOne},
    };
}

QByteArray request(const Setting &setting)
{
    QByteArray payload(1, char(setting.command));
    if (setting.command == SetBaudRate) {
        char big[baudBytes];
        qToBigEndian(setting.value, big);
        payload.append(big, baudBytes);
    } else {
        payload.append(char(setting.value));
    }
    return Telnet::subnegotiation(Telnet::OptionComPort, payload);
}

bool readAnswer(const QByteArray &payload, Setting *answer)
{
    if (payload.isEmpty())
        return false;
    const int code = quint8(payload.at(0));
    const int command = code - answerOffset;
    if (command < SetBaudRate || command > SetStopSize || payload.size() != 1 + valueBytes(quint8(command)))
        return false;
    answer->command = quint8(command);
    answer->value = command == SetBaudRate ? qFromBigEndian<quint32>(payload.constData() + 1)
                                           : quint8(payload.at(1));
    return true;
}

QString describe(const Setting &setting)
{
    switch (setting.command) {
    case SetBaudRate: return QStringLiteral("baud rate %1").arg(setting.value);
    case SetDataSize: return QStringLiteral("data size %1").arg(setting.value);
    case SetParity: {
        static const char *const names[] = {"(asked)", "none", "odd", "even", "mark", "space"};
        const char *name = setting.value < 6 ? names[setting.value] : "unknown";
        return QStringLiteral("parity %1").arg(QLatin1String(name));
    }
    case SetStopSize: {
        static const char *const names[] = {"(asked)", "1", "2", "1.5"};
        const char *name = setting.value < 4 ? names[setting.value] : "unknown";
        return QStringLiteral("stop size %1").arg(QLatin1String(name));
    }
    default: return QStringLiteral("setting %1 = %2").arg(setting.command).arg(setting.value);
    }
}

} // namespace ComPort
