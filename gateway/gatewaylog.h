// The gateway's log lines by level; the tool writes them to standard error.
#ifndef SNPXGATEWAY_GATEWAYLOG_H
#define SNPXGATEWAY_GATEWAYLOG_H

#include <QtCore/QString>

#include <functional>

enum class LogLevel { Error, Warning, Info, Debug };

using LogSink = std::function<void(LogLevel level, const QString &text)>;

QString logLevelName(LogLevel level);                  // "error", "warning", "info", "debug"
bool parseLogLevel(const QString &text, LogLevel *level);

#endif
