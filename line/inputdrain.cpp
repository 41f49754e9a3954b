#include "inputdrain.h"

#include <QtCore/QElapsedTimer>

namespace {

constexpr int minDiscardMs = 1000;
constexpr int longRepliesBytes = 1024;

} // namespace

int discardLimitMs(const LineSettings &line)
{
    return minDiscardMs + static_cast<int>(line.transferMs(longRepliesBytes));
}

DrainResult drainInput(const Line &line, const DrainSource &source, int gapMs, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    DrainResult result;
    result.bytes = source.skip();
    // Nothing there at the first look: the usual case costs no wait.
    while (!line.interrupted() && source.waitMore(result.bytes > 0 ? gapMs : 0)) {
        result.bytes += source.skip();
        if (result.bytes >= discardLimitBytes || clock.elapsed() >= limitMs) {
            result.babbling = true;
            break;
        }
    }
    result.ms = static_cast<int>(clock.elapsed());
    return result;
}

QString babblingError(const QString &who, const DrainResult &drained)
{
    return QStringLiteral("%1 sends without pause: %2 bytes discarded in %3 ms outside any reply (a babbling line)")
        .arg(who).arg(drained.bytes).arg(drained.ms);
}
