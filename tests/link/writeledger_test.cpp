// How a write's end is read from the driver's records: a write of several
// requests is delivered only when the last is, a give-up of one write purges
// the others, a give-up of a read purges them all, and what the stop finds
// pending was not sent.
#include "writeledger.h"

#include <gtest/gtest.h>

namespace {

ExchangeRecord writeExchange(int tag, int result, bool completed, ExchangeOutcome outcome = ExchangeOutcome::Good)
{
    ExchangeRecord r;
    r.var.direction = 1;
    r.var.hostId1 = tag;
    r.result = result;
    r.completed = completed;
    r.outcome = outcome;
    return r;
}

ExchangeRecord readGivenUp()
{
    ExchangeRecord r;
    r.result = ResultLocalBadLengthBase + 1;
    r.outcome = ExchangeOutcome::WrongLength;
    return r;
}

TEST(WriteLedger, EachWriteEndsOneWay)
{
    WriteLedger ledger;
    const int word = ledger.add(QStringLiteral("%R5=0x1234"), 1);
    const int block = ledger.add(QStringLiteral("%R1=..."), 3);
    const int bit = ledger.add(QStringLiteral("%Q3=1"), 1);
    ledger.note(writeExchange(word, ResultGood, true));
    // The first frame of a two-message write is good but finishes nothing.
    ledger.note(writeExchange(block, ResultGood, false));
    ledger.note(writeExchange(block, ResultGood, true));
    EXPECT_FALSE(ledger.allEnded());
    ledger.note(writeExchange(block, ResultRetrying, false, ExchangeOutcome::NoReply));
    ledger.note(writeExchange(block, ResultLocalNoReplyBase + 1, false, ExchangeOutcome::NoReply));
    EXPECT_TRUE(ledger.allEnded());
    EXPECT_FALSE(ledger.allDelivered());
    EXPECT_EQ(ledger.report(), (QStringList{
                                   QStringLiteral("write %R5=0x1234: delivered"),
                                   QStringLiteral("write %R1=...: 1 of 3 requests delivered, the rest given up (result 41, no reply)"),
                                   QStringLiteral("write %Q3=1: purged by a give-up, not sent"),
                               }));
    // Nothing changes an ended write.
    ledger.note(writeExchange(bit, ResultGood, true));
    EXPECT_EQ(ledger.writes().at(bit - 1).end, WriteEnd::Purged);
}

TEST(WriteLedger, AReadGivenUpPurgesAndTheStopFindsTheRest)
{
    WriteLedger ledger;
    const int first = ledger.add(QStringLiteral("%R5=1"), 1);
    ledger.note(readGivenUp());
    EXPECT_EQ(ledger.writes().at(first - 1).end, WriteEnd::Purged);

    const int late = ledger.add(QStringLiteral("%R6=2"), 1);
    const int inFlight = ledger.add(QStringLiteral("%R7=3"), 1);
    ExchangeRecord abandoned = writeExchange(inFlight, -1, false, ExchangeOutcome::Abandoned);
    ledger.note(abandoned);
    ledger.stop(StopCause::TimeLimit);
    EXPECT_EQ(ledger.writes().at(late - 1).end, WriteEnd::NotSent);
    const QStringList report = ledger.report();
    EXPECT_EQ(report.at(1), QStringLiteral("write %R6=2: not sent, the run reached its --seconds limit"));
    EXPECT_EQ(report.at(2), QStringLiteral("write %R7=3: unknown: sent, no reply when the run reached its --seconds limit"));
}

TEST(WriteLedger, OnABusAGiveUpPurgesOnlyTheWritesOfItsStation)
{
    WriteLedger ledger;
    const int toTwo = ledger.add(QStringLiteral("%R5=1"), 1, 2);
    const int toThree = ledger.add(QStringLiteral("%R6=2"), 1, 3);
    const int alsoThree = ledger.add(QStringLiteral("%R7=3"), 1, 3);
    ExchangeRecord givenUp = writeExchange(toThree, ResultLocalNoReplyBase + 1, false, ExchangeOutcome::NoReply);
    givenUp.var.station = 3;
    ledger.note(givenUp);
    EXPECT_EQ(ledger.writes().at(toThree - 1).end, WriteEnd::GivenUp);
    EXPECT_EQ(ledger.writes().at(alsoThree - 1).end, WriteEnd::Purged);
    EXPECT_EQ(ledger.writes().at(toTwo - 1).end, WriteEnd::Pending);
    ExchangeRecord delivered = writeExchange(toTwo, ResultGood, true);
    delivered.var.station = 2;
    ledger.note(delivered);
    EXPECT_EQ(ledger.writes().at(toTwo - 1).end, WriteEnd::Delivered);
}

// A request that went out without a reply may have reached the PLC: when the
// line fails then, the write is unknown, never "not sent". A later delivery of
// the same request (its retry) settles it.
TEST(WriteLedger, ARequestSentWithoutReplyIsUnknownWhenTheLineFails)
{
    struct Case {
        const char *name;
        int delivered;                // requests confirmed before the last exchange
        ExchangeOutcome last;         // how the last exchange of the write ended
        bool settled;                 // then its retry was delivered
        const char *report;
    };
    const Case cases[] = {
        {"NoReplyMidWrite", 5, ExchangeOutcome::NoReply, false,
         "write %R1=...: 5 of 63 requests delivered, request 6 unknown: sent, no reply when the line failed, "
         "the rest not sent"},
        {"BadReplyOnTheLastRequest", 62, ExchangeOutcome::BadReply, false,
         "write %R1=...: 62 of 63 requests delivered, request 63 unknown: sent, bad reply when the line failed"},
        {"RetryDelivered", 5, ExchangeOutcome::NoReply, true,
         "write %R1=...: 6 of 63 requests delivered, the rest not sent, the line failed"},
        {"NotSentStaysNotSent", 5, ExchangeOutcome::NotSent, false,
         "write %R1=...: 5 of 63 requests delivered, the rest not sent, the line failed"},
    };
    for (const Case &c : cases) {
        WriteLedger ledger;
        const int tag = ledger.add(QStringLiteral("%R1=..."), 63);
        for (int i = 0; i < c.delivered; ++i)
            ledger.note(writeExchange(tag, ResultGood, true));
        ledger.note(writeExchange(tag, ResultRetrying, false, c.last));
        if (c.settled)
            ledger.note(writeExchange(tag, ResultGood, true));
        ledger.stop(StopCause::LineFailed);
        EXPECT_EQ(ledger.report(), QStringList{QLatin1String(c.report)}) << c.name;
    }
    WriteLedger single;
    single.note(writeExchange(single.add(QStringLiteral("%R5=1"), 1), ResultRetrying, false, ExchangeOutcome::NoReply));
    single.stop(StopCause::LineFailed);
    EXPECT_EQ(single.report(), QStringList{QStringLiteral("write %R5=1: unknown: sent, no reply when the line failed")});
}

TEST(WriteLedger, PiecesFollowTheDriversCut)
{
    EXPECT_EQ(writePieces(MemR, 200, 32), 7);   // 6 x 32 + 8
    EXPECT_EQ(writePieces(MemR, 64, 32), 2);
    EXPECT_EQ(writePieces(MemAQ, 1, 32), 1);
    EXPECT_EQ(writePieces(MemQ, 5, 32), 5);     // one request per bit
    EXPECT_EQ(writePieces(MemR, 0, 32), 0);
}

} // namespace
