#include "lineerror.h"

QString lineErrorKindName(LineError::Kind kind)
{
    using Kind = LineError::Kind;
    switch (kind) {
    case Kind::None: return QStringLiteral("none");
    case Kind::NotOpen: return QStringLiteral("not open");
    case Kind::OpenFailed: return QStringLiteral("open failed");
    case Kind::InUse: return QStringLiteral("in use");
    case Kind::TimedOut: return QStringLiteral("timed out");
    case Kind::ClosedByPeer: return QStringLiteral("closed by peer");
    case Kind::SettingsRefused: return QStringLiteral("settings refused");
    case Kind::Babbling: return QStringLiteral("babbling");
    case Kind::Interrupted: return QStringLiteral("interrupted");
    case Kind::IoError: return QStringLiteral("I/O error");
    }
    return QString();
}

LineError interruptedError() { return {LineError::Kind::Interrupted, QStringLiteral("interrupted")}; }

QString durationText(int ms)
{
    if (ms >= 1000 && ms % 1000 == 0)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}
