// --reconnect: the session's way through a failed line, beside the cycle of
// hostsession.cpp. The line is reopened in place: stop() keeps reaching it
// through activeLine, so a stop cuts a wait or an open short.
#include "hostsession.h"

#include "line.h"
#include "reopenbackoff.h"

#include <algorithm>

bool HostSession::reopenLine(Line &line, const QString &why)
{
    {
        QMutexLocker lock(&mutex);
        ++figures.outages;
        figures.lineDown = true;
        figures.downSinceMs = nowMs();
        figures.downReason = why;
        enterStateLocked(SessionState::Reconnecting);
        changed.wakeAll();
    }
    line.close();
    for (int attempt = 0;; ++attempt) {
        if (!pause(reopenDelayMs(attempt)))
            return false;
        LineError error;
        const bool opened = line.open(&error);
        QMutexLocker lock(&mutex);
        ++figures.reopenAttempts;
        if (current == SessionState::Stopping)
            return false;
        if (opened)
            break;
        figures.downReason = error.text;
        changed.wakeAll();
    }
    // A cycle after the outage reads every block of the plan anew, and its
    // time starts now, not before the outage.
    blocksAnswered.clear();
    QMutexLocker lock(&mutex);
    const double downMs = nowMs() - figures.downSinceMs;
    figures.outageMsTotal += downMs;
    figures.outageMsLongest = std::max(figures.outageMsLongest, downMs);
    figures.lineDown = false;
    cycleStartMs = nowMs();
    cycleStartBytes = figures.bytesSent + figures.bytesReceived;
    enterStateLocked(settings.sumFraming ? SessionState::Polling : SessionState::Attaching);
    return true;
}
