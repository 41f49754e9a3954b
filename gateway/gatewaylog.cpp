/*
 * Turns log levels into names and back through one table.
 */
#include "gatewaylog.h"

namespace {

// In the order of LogLevel, whose value is the index.
const char *const names[] = {"error", "warning", "info", "debug"};

} // namespace

QString logLevelName(LogLevel level) { return QLatin1String(names[int(level)]); }

bool parseLogLevel(const QString &text, LogLevel *level)
{
    for (int i = 0; i < 4; ++i) {
        if (text == QLatin1String(names[i])) {
            *level = LogLevel(i);
            return true;
        }
    }
    // *level stays unchanged; the match is case-sensitive.
    return false;
}
