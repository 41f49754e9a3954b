/*
 * Formats one exchange as two lines, frame and reply, and prints them together on stderr.
 * printTrace() gets both lines from traceLines(), which builds them from the record alone.
 */
#include "exchangetrace.h"

#include "framebytes.h"
#include "sessionstats.h"

#include <QtCore/QMutex>

#include <cstdio>

namespace {

QString traceLine(double ms, char direction, const QByteArray &bytes, const QString &note)
{
    // The time arrives in milliseconds and is shown in seconds, so 12.3 becomes 0.0123, padded on
    // the left to ten columns.
    QString text = QStringLiteral("%1 %2 %3").arg(ms / 1000.0, 10, 'f', 4).arg(QLatin1Char(direction))
                       .arg(bytes.isEmpty() ? QStringLiteral("(nothing)") : hexBytes(bytes));
    if (!note.isEmpty())
        text += QStringLiteral("  [%1]").arg(note);
    return text;
}

} // namespace

QStringList traceLines(const ExchangeRecord &record)
{
    const QString sendNote = record.outcome == ExchangeOutcome::NotSent
        ? QStringLiteral("not sent: %1").arg(record.error) : QString();
    const QString replyNote = QStringLiteral("result %1 %2").arg(record.result).arg(describeResult(record.result));
    return {traceLine(record.sendStartMs, '>', record.sent, sendNote),
            traceLine(record.replyEndMs, '<', record.received, replyNote)};
}

void printTrace(const ExchangeRecord &record)
{
    static QMutex traceMutex;
    const QString text = traceLines(record).join(QLatin1Char('\n'));
    // The text is complete before the lock is taken, so threads wait for each other only during
    // the write.
    QMutexLocker lock(&traceMutex);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
