#include "linkstatus.h"

namespace {

// Shorter than outcomeName: the state before it already says it is an attach.
QString shortOutcome(ExchangeOutcome outcome)
{
    return outcome == ExchangeOutcome::AttachRejected ? QStringLiteral("rejected") : outcomeName(outcome);
}

} // namespace

QString linkStatus(SessionState state, const SessionStats &s)
{
    if (state == SessionState::Reconnecting)
        return QStringLiteral("reconnecting (%1 attempts so far): %2").arg(s.reopenAttempts).arg(s.downReason);
    // Once the run is over, say what the link was doing when it ended.
    const bool over = state == SessionState::Stopping || state == SessionState::Stopped;
    QString text = over && s.streak > 0 ? stateName(s.lastAttach ? SessionState::Attaching : SessionState::Polling)
                                        : stateName(state);
    if (s.streak == 0)
        return text;
    text += QStringLiteral(": %1 x%2").arg(shortOutcome(s.lastOutcome)).arg(s.streak);
    const quint64 tried = s.attachAttempts;
    const bool allSilent = tried >= silentAttachesForHint && s.attachCount(ExchangeOutcome::NoReply) == tried;
    if (allSilent)
        text += QStringLiteral(" (no attach was answered: check the port, --baud and --parity)");
    return text;
}
