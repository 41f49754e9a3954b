// The status line that comes before the first cycle, and the figures beside it.
#include "linkstatus.h"

#include <gtest/gtest.h>

namespace {

SessionStats attachesThatEnded(ExchangeOutcome outcome, int n)
{
    SessionStats s;
    for (int i = 0; i < n; ++i) {
        ExchangeRecord r;
        r.attach = true;
        r.sent = QByteArray(24, 'x');
        r.result = ResultAttachRejected;
        r.outcome = outcome;
        countExchange(&s, r);
    }
    return s;
}

TEST(LinkStatus, SaysWhatCameBackAndWhenToCheckTheLine)
{
    struct Case { ExchangeOutcome outcome; int n; const char *status; bool hint; };
    const Case cases[] = {
        {ExchangeOutcome::NoReply, 2, "attaching: no reply x2", false},
        {ExchangeOutcome::NoReply, 3, "attaching: no reply x3", true},
        {ExchangeOutcome::AttachRejected, 2, "attaching: rejected x2", false},
        {ExchangeOutcome::WrongLength, 5, "attaching: wrong length x5", false},
    };
    for (const Case &c : cases) {
        const SessionStats s = attachesThatEnded(c.outcome, c.n);
        const QString text = linkStatus(SessionState::Attaching, s);
        EXPECT_TRUE(text.startsWith(QLatin1String(c.status))) << text.toStdString();
        EXPECT_EQ(text.contains(QLatin1String("check the port, --baud and --parity")), c.hint) << text.toStdString();
        // The figures name the same kinds and never call silence a rejection.
        const QString figures = formatFigures(s, LineSettings()).join(QLatin1Char('\n'));
        EXPECT_TRUE(figures.contains(QStringLiteral("no good reply    %1 of %1 exchanges (100.0%)").arg(c.n)))
            << figures.toStdString();
        EXPECT_EQ(figures.contains(QLatin1String("rejected")), c.outcome == ExchangeOutcome::AttachRejected)
            << figures.toStdString();
    }
    // After the run, the status says what the link was doing when it ended.
    EXPECT_TRUE(linkStatus(SessionState::Stopped, attachesThatEnded(ExchangeOutcome::NoReply, 1))
                    .startsWith(QLatin1String("attaching: no reply x1")));
}

} // namespace
