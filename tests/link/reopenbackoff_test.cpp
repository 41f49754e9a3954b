// --reconnect's pure pieces on the link's side: the back-off between reopen
// attempts and the outage figure.
#include "reopenbackoff.h"
#include "sessionstats.h"

#include <gtest/gtest.h>

namespace {

TEST(Reconnect, BackOffDoublesUpToItsLongest)
{
    const struct { int attempt; int ms; } cases[] = {
        {0, 100}, {1, 200}, {2, 400}, {5, 3200}, {6, 5000}, {7, 5000}, {1000, 5000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reopenDelayMs(c.attempt), c.ms) << "attempt " << c.attempt;
}

TEST(Reconnect, OutageFigureCountsEndedAndOngoingOutages)
{
    SessionStats s;
    EXPECT_EQ(outageFigure(s), QString());
    s.outages = 2;
    s.outageMsTotal = 3500;
    s.outageMsLongest = 3000;
    s.reopenAttempts = 7;
    EXPECT_EQ(outageFigure(s), QStringLiteral("2, 3.50 s in all, longest 3.00 s, 7 reopen attempts"));
    // A third outage still under way at the end counts with what it lasted so far.
    s.outages = 3;
    s.lineDown = true;
    s.downSinceMs = 1000;
    s.elapsedMs = 5000;
    EXPECT_EQ(outageFigure(s), QStringLiteral("3, 7.50 s in all, longest 4.00 s, 7 reopen attempts, down at the end"));
    EXPECT_TRUE(formatFigures(s, LineSettings()).join(QLatin1Char('\n')).contains(QStringLiteral("outages          3,")));
}

} // namespace
