#include "hostport.h"

namespace {

bool parsePort(const QString &text, bool anyPort, quint16 *port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    if (!ok || value > 65535 || (value == 0 && !anyPort) || text.startsWith(QLatin1Char('+')))
        return false;
    *port = static_cast<quint16>(value);
    return true;
}

} // namespace

bool parseHostPort(const QString &text, bool portAlone, bool anyPort, HostPort *out, QString *error)
{
    const QString shape = portAlone ? QStringLiteral("[HOST:]PORT") : QStringLiteral("HOST:PORT");
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon < 0 ? QString() : text.left(colon);
    const QString portText = colon < 0 ? text : text.mid(colon + 1);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const bool hostOk = colon < 0 ? portAlone : !host.isEmpty() && !host.contains(QLatin1Char('['));
    HostPort parsed;
    parsed.host = host;
    if (!hostOk || !parsePort(portText, anyPort, &parsed.port)) {
        *error = QStringLiteral("bad address '%1' (%2, port %3..65535)").arg(text, shape).arg(anyPort ? 0 : 1);
        return false;
    }
    *out = parsed;
    return true;
}
