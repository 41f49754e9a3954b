#include "echotakeback.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>

EchoVerdict judgeEcho(const QByteArray &sent, const QByteArray &heard)
{
    if (heard.isEmpty() && !sent.isEmpty())
        return EchoVerdict::Missing;
    const int common = static_cast<int>(std::min(sent.size(), heard.size()));
    if (sent.left(common) != heard.left(common))
        return EchoVerdict::Differs;
    return heard.size() < sent.size() ? EchoVerdict::Short : EchoVerdict::Same;
}

QString echoFault(const QByteArray &sent, const QByteArray &heard)
{
    switch (judgeEcho(sent, heard)) {
    case EchoVerdict::Same: return QString();
    case EchoVerdict::Missing: return QStringLiteral("missing");
    case EchoVerdict::Short: return QStringLiteral("short: %1 of %2 bytes").arg(heard.size()).arg(sent.size());
    case EchoVerdict::Differs: break;
    }
    int at = 0;
    while (at < heard.size() && at < sent.size() && heard.at(at) == sent.at(at))
        ++at;
    return QStringLiteral("differs from byte %1").arg(at + 1);
}

EchoedReply collectAfterEcho(Line &line, const QByteArray &sent, int replyLength, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    EchoedReply out;
    QByteArray heard = line.collect(sent.size(), timeoutMs);
    out.echo = heard.left(sent.size());
    out.verdict = judgeEcho(sent, out.echo);
    if (out.verdict != EchoVerdict::Same)
        return out;   // what follows is left for the quiet before the next request
    out.echoEndMs = static_cast<int>(clock.elapsed());
    out.reply = heard.mid(sent.size());
    if (!out.reply.isEmpty())
        out.firstByteMs = out.echoEndMs;
    const bool whole = replyLength >= 0 ? out.reply.size() >= replyLength : !out.reply.isEmpty();
    if (whole && replyLength >= 0)
        return out;
    // The rest of a reply that began with the echo needs only the gap to end it.
    const int need = replyLength < 0 ? -1 : replyLength - static_cast<int>(out.reply.size());
    const int startedMs = static_cast<int>(clock.elapsed());
    // The timeout covers the request's time on the wire, which the echo took.
    const int wait = whole ? line.endOfReplyGapMs() : std::max(timeoutMs - startedMs, line.endOfReplyGapMs());
    int firstMs = -1;
    out.reply += line.collect(need, wait, &firstMs);
    if (out.firstByteMs < 0 && firstMs >= 0)
        out.firstByteMs = startedMs + firstMs;
    return out;
}
