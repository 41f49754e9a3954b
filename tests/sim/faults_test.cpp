// Fault injection: each kind does what it says, writes stay applied once, seeds replay.
#include "simtesthelpers.h"

namespace {

// The good answer to this is 24 bytes that begin with 0x1B and end with 0x69, the two bytes the
// attach tests look at.
const QByteArray attachRequest = hex("1B 58 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17 00 00 00 00 79");
const QByteArray readR0x2 = xRequest(1, 8, 0, 2);
// A single word travels inside the request itself, so no text message follows and one
// acknowledgement of 15 bytes ends the write. Both value bytes are 0x11, which gives 0x1111.
const QByteArray writeR5 = xRequest(2, 8, 5, 1, 0x11, 0x11);

SimOptions withFaults(const FaultRates &rates, quint32 seed = 1)
{
    SimOptions o;
    o.faults = rates;
    o.seed = seed;
    return o;
}

// The member pointer picks the one rate to raise to 1.0; the others stay at their default of zero,
// so whatever goes wrong in a reply comes from that kind alone.
FaultRates only(double FaultRates::*kind)
{
    FaultRates r;
    r.*kind = 1.0;
    return r;
}

// Gives the reference that faulted replies are compared with byte by byte, so R0 and R1 must hold
// the same values here as in the test that uses it. Two words make it 15 + 4 = 19 bytes.
QByteArray cleanReadReply()
{
    PlcSimulator sim;
    sim.memory().setWord(MemR, 0, 0x1234);
    sim.memory().setWord(MemR, 1, 0x5678);
    return askOne(sim, readR0x2);
}

TEST(Faults, EachKindAtRateOneDoesWhatItSays)
{
    const QByteArray clean = cleanReadReply();
    ASSERT_TRUE(isReplyForm(clean, 19));

    struct Case { const char *name; double FaultRates::*kind; };
    const Case cases[] = {
        {"drop", &FaultRates::drop}, {"corrupt", &FaultRates::corrupt}, {"truncate", &FaultRates::truncate},
        {"append", &FaultRates::append}, {"delay", &FaultRates::delay},
    };
    // Enough rounds that a fault which only sometimes does nothing (a byte XORed with 0,
    // one chance in 256) shows.
    const int rounds = 5000;
    for (const Case &c : cases) {
        PlcSimulator sim(withFaults(only(c.kind)));
        sim.memory().setWord(MemR, 0, 0x1234);
        sim.memory().setWord(MemR, 1, 0x5678);
        for (int round = 0; round < rounds; ++round) {
            const QVector<SimReply> replies = sim.feed(readR0x2);
            // With the reply dropped there are no bytes to compare, but the round still counts as
            // a request and a fault in the totals below.
            if (c.kind == &FaultRates::drop) {
                EXPECT_TRUE(replies.isEmpty()) << c.name;
                continue;
            }
            ASSERT_EQ(replies.size(), 1) << c.name;
            const SimReply &r = replies[0];
            // Delay is reported only through this flag: the bytes stay intact, as the last branch
            // checks, and no other kind may set it.
            EXPECT_EQ(r.delayed, c.kind == &FaultRates::delay) << c.name;
            if (c.kind == &FaultRates::corrupt) {
                ASSERT_EQ(r.bytes.size(), clean.size());
                int differing = 0;
                for (int i = 0; i < clean.size(); ++i)
                    differing += r.bytes[i] != clean[i];
                EXPECT_EQ(differing, 1) << c.name;
                EXPECT_FALSE(isReplyForm(r.bytes, clean.size())) << "the driver must see it";
            } else if (c.kind == &FaultRates::truncate) {
                // At least one byte is left and at least one is missing, so 1 to 18 of the 19
                // arrive, as an unchanged prefix.
                EXPECT_GE(r.bytes.size(), 1);
                EXPECT_LT(r.bytes.size(), clean.size());
                EXPECT_TRUE(clean.startsWith(r.bytes));
            } else if (c.kind == &FaultRates::append) {
                EXPECT_EQ(r.bytes.size(), clean.size() + 1);
                EXPECT_TRUE(r.bytes.startsWith(clean));
            } else {
                EXPECT_EQ(r.bytes, clean);
            }
        }
        EXPECT_EQ(sim.stats().faults, quint64(rounds)) << c.name;
        EXPECT_EQ(sim.stats().requests, quint64(rounds)) << c.name;
    }
}

TEST(Faults, RejectAttachSpoilsTheLastByteOfAttachRepliesOnly)
{
    PlcSimulator sim(withFaults(only(&FaultRates::rejectAttach)));
    const QByteArray reply = askOne(sim, attachRequest);
    ASSERT_EQ(reply.size(), 24);
    EXPECT_EQ(quint8(reply[0]), 0x1B);
    EXPECT_NE(quint8(reply[23]), 0x69);
    EXPECT_TRUE(isReplyForm(askOne(sim, readR0x2), 19));
    // The read in between was answered intact and must not be counted, so one fault is the attach
    // alone.
    EXPECT_EQ(sim.stats().faults, 1u);
}

TEST(Faults, CorruptedAttachReplyFailsTheAttachCheck)
{
    PlcSimulator sim(withFaults(only(&FaultRates::corrupt)));
    for (int round = 0; round < 2000; ++round) {
        const QByteArray reply = askOne(sim, attachRequest);
        ASSERT_EQ(reply.size(), 24);
        // An attach reply is judged by its first and last bytes only. Damage to one of the 22
        // bytes between them would go unnoticed, so a corrupting fault has to hit either end each
        // time.
        EXPECT_TRUE(quint8(reply[0]) != 0x1B || quint8(reply[23]) != 0x69) << round;
    }
}

TEST(Faults, RateZeroChangesNothing)
{
    // The odd seed shows that with all rates at zero the random sequence has no influence on the
    // replies.
    PlcSimulator faulty(withFaults(FaultRates(), 99));
    PlcSimulator plain;
    const QByteArray requests[] = {attachRequest, readR0x2, writeR5, xRequest(1, 16, 0, 4)};
    for (int round = 0; round < 50; ++round) {
        const QByteArray &request = requests[round % 4];
        const QVector<SimReply> a = faulty.feed(request);
        const QVector<SimReply> b = plain.feed(request);
        ASSERT_EQ(a.size(), 1);
        ASSERT_EQ(b.size(), 1);
        EXPECT_EQ(a[0].bytes, b[0].bytes);
        EXPECT_FALSE(a[0].delayed);
    }
    EXPECT_EQ(faulty.stats().faults, 0u);
}

// Turns 200 exchanges into one comparable list. Drops and delays get their own marks, because a
// delayed reply has the same bytes as a clean one. Each fifth request is an attach, 40 in all, to
// give reject-attach a chance to strike.
QVector<QByteArray> faultRun(quint32 seed)
{
    FaultRates rates;
    rates.drop = rates.corrupt = rates.truncate = rates.append = rates.delay = rates.rejectAttach = 0.15;
    PlcSimulator sim(withFaults(rates, seed));
    QVector<QByteArray> seen;
    for (int round = 0; round < 200; ++round) {
        const QVector<SimReply> replies = sim.feed(round % 5 == 0 ? attachRequest : readR0x2);
        seen.append(replies.isEmpty() ? QByteArray("dropped")
                                      : replies[0].bytes + (replies[0].delayed ? "+delayed" : ""));
    }
    return seen;
}

TEST(Faults, SameSeedGivesTheSameFaultSequence)
{
    const QVector<QByteArray> first = faultRun(7);
    EXPECT_EQ(first, faultRun(7));
    EXPECT_NE(first, faultRun(8));
    // setOptions starts the sequence again from its seed.
    FaultRates rates;
    rates.drop = 0.5;
    PlcSimulator sim(withFaults(rates, 3));
    // Each entry is 1 for a reply and 0 for a drop, so the two lists show the pattern of drops
    // before and after the options are set again.
    QVector<int> a, b;
    for (int i = 0; i < 40; ++i)
        a.append(sim.feed(readR0x2).size());
    sim.setOptions(withFaults(rates, 3));
    for (int i = 0; i < 40; ++i)
        b.append(sim.feed(readR0x2).size());
    EXPECT_EQ(a, b);
}

// A fault on the reply to a write: the host resends the same frame, the write stays applied once.
TEST(Faults, FaultedWriteIsAppliedOnceAcrossResends)
{
    struct Case { const char *name; double FaultRates::*kind; };
    const Case cases[] = {
        {"drop", &FaultRates::drop}, {"corrupt", &FaultRates::corrupt}, {"truncate", &FaultRates::truncate},
        {"append", &FaultRates::append}, {"delay", &FaultRates::delay},
    };
    for (const Case &c : cases) {
        // The simulator has to remember a write whose reply was faulted and take the same frame as
        // a resend. This holds for delay too, although that reply is complete.
        PlcSimulator sim(withFaults(only(c.kind)));
        sim.feed(writeR5);
        EXPECT_EQ(sim.memory().word(MemR, 5), 0x1111) << c.name;
        sim.memory().setWord(MemR, 5, 0x0042);   // changed since, e.g. by the PLC program
        sim.feed(writeR5);
        // Turning the faults off must not forget the unacknowledged write: the next frame is still
        // a resend, is answered cleanly and leaves 0x0042 in place.
        sim.setOptions(SimOptions());
        EXPECT_TRUE(isReplyForm(askOne(sim, writeR5), 15)) << c.name;
        EXPECT_EQ(sim.memory().word(MemR, 5), 0x0042) << c.name << ": resend applied again";
        // Once its acknowledgement got through, the same frame again is a new write.
        askOne(sim, writeR5);
        EXPECT_EQ(sim.memory().word(MemR, 5), 0x1111) << c.name;
        EXPECT_EQ(sim.stats().writes, 2u) << c.name;
    }
}

TEST(Faults, MultiWordWriteWithLostAcknowledgementsIsAppliedOnce)
{
    // The announced 14 bytes are six of data, two for each of the three words, and eight of
    // framing around them.
    const QByteArray announce = xRequest(2, 8, 10, 3, 0, 0, 'T', 14);
    const QByteArray text = textMessage(wordsLowFirst({1, 2, 3}));
    PlcSimulator sim(withFaults(only(&FaultRates::drop)));
    EXPECT_TRUE(sim.feed(announce).isEmpty());
    EXPECT_TRUE(sim.feed(announce).isEmpty());   // resent as the X-request again
    sim.setOptions(SimOptions());
    EXPECT_EQ(sim.feed(announce).size(), 1);
    // Drops start again only now, after the announcement was acknowledged, so that this time the
    // acknowledgement of the text is the one lost.
    sim.setOptions(withFaults(only(&FaultRates::drop)));
    EXPECT_TRUE(sim.feed(text).isEmpty());
    EXPECT_EQ(sim.memory().word(MemR, 11), 2);
    // R10 to R12 received 1, 2 and 3. Clearing the middle word makes a second application visible,
    // as it would bring the 2 back.
    sim.memory().setWord(MemR, 11, 0);
    sim.setOptions(SimOptions());
    EXPECT_EQ(sim.feed(text).size(), 1);         // resent text: acknowledged, not applied again
    EXPECT_EQ(sim.memory().word(MemR, 11), 0);
    EXPECT_EQ(sim.stats().writes, 1u);
}

TEST(Faults, SumFramedWriteIsAppliedOnceToo)
{
    SimOptions options = withFaults(only(&FaultRates::truncate));
    options.sumFraming = true;
    PlcSimulator sim(options);
    const QByteArray frame = sumFrame(1, MemR, 3, 1, hex("07 00"));
    sim.feed(frame);
    // The frame writes 7, so a zero that survives the resend shows that the byte-sum framing
    // recognises a repeated write as well, here after a reply that arrived only in part.
    sim.memory().setWord(MemR, 3, 0);
    sim.feed(frame);
    EXPECT_EQ(sim.memory().word(MemR, 3), 0);
    EXPECT_EQ(sim.stats().writes, 1u);
}

} // namespace
