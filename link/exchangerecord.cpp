/*
 * Sorts the driver's result codes, derives an exchange's outcome from them and from what the line
 * did, and names that outcome.
 */
#include "exchangerecord.h"

bool isGoodResult(int code) { return code == ResultGood || code == ResultRemoteFirstGood; }

bool isGiveUpResult(int code)
{
    return code > ResultLocalBadReplyBase && !isGoodResult(code) && code != ResultAttachRejected;
}

// The first test that holds decides, so the order matters. Abandoned never comes from here; the
// session sets it itself.
ExchangeOutcome judgeExchange(bool sent, const QByteArray &received, int replyLength, int result, bool badEcho)
{
    if (!sent)
        return ExchangeOutcome::NotSent;
    if (badEcho)
        return ExchangeOutcome::BadEcho;
    if (isGoodResult(result))
        return ExchangeOutcome::Good;
    if (received.isEmpty())
        return ExchangeOutcome::NoReply;
    // Comes after the good result, so an accepted reply stays Good whatever its length. With 24
    // expected, a refused reply of 30 bytes is WrongLength; -1 skips the test.
    if (replyLength >= 0 && received.size() != replyLength)
        return ExchangeOutcome::WrongLength;
    return result == ResultAttachRejected ? ExchangeOutcome::AttachRejected : ExchangeOutcome::BadReply;
}

// The JSON log stores these texts and outcomeFromName compares them exactly, so a renamed outcome
// makes earlier logs unreadable.
QString outcomeName(ExchangeOutcome outcome)
{
    switch (outcome) {
    case ExchangeOutcome::NotSent: return QStringLiteral("not sent");
    case ExchangeOutcome::NoReply: return QStringLiteral("no reply");
    case ExchangeOutcome::BadReply: return QStringLiteral("bad reply");
    case ExchangeOutcome::WrongLength: return QStringLiteral("wrong length");
    case ExchangeOutcome::AttachRejected: return QStringLiteral("attach rejected");
    case ExchangeOutcome::Good: return QStringLiteral("good");
    case ExchangeOutcome::Abandoned: return QStringLiteral("abandoned");
    case ExchangeOutcome::BadEcho: return QStringLiteral("bad echo");
    }
    return QString();
}
