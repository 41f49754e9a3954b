// What a link says when it cannot do what it is asked: closed, a range outside
// its area, a driver or a line that is not there, a write pending at close.
#include "plcbench.h"

#include <gtest/gtest.h>

using snpx::Area;
using snpx::Link;
using snpx::WriteResult;

TEST(LinkRanges, ParsedAndWrittenAsTheToolWritesThem)
{
    struct Case { const char *text; Area area; int start; int count; };
    // Without a count a range holds one item, so %r5 gives start 5 and count 1, and its lower-case
    // letter still means Area::R. In %SC9:8 the 8 is a count, not an end: 9 to 16.
    const Case cases[] = {
        {"%R1:10", Area::R, 1, 10}, {"%r5", Area::R, 5, 1}, {"%Q3", Area::Q, 3, 1},
        {"%AI1:4", Area::AI, 1, 4}, {"%SC9:8", Area::SC, 9, 8},
    };
    for (const Case &c : cases) {
        snpx::Range r;
        ASSERT_TRUE(snpx::parseRange(QLatin1String(c.text), &r)) << c.text;
        EXPECT_EQ(r, (snpx::Range{c.area, c.start, c.count})) << c.text;
        // Compared as ranges, not as text: what rangeText() writes has to parse back to the same
        // range, however the input was spelled.
        snpx::Range again;
        ASSERT_TRUE(snpx::parseRange(snpx::rangeText(r), &again)) << c.text;
        EXPECT_EQ(again, r) << c.text;
    }
    // %R runs from 1 to 32768, so 0 and 32769 lie just outside at either end. A refusal must also
    // fill in the error text.
    for (const char *bad : {"%X1", "%R0", "%R32769", "R5", ""}) {
        snpx::Range r;
        QString error;
        EXPECT_FALSE(snpx::parseRange(QLatin1String(bad), &r, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(LinkCalls, AClosedLinkRefusesAtOnce)
{
    WatchedLink w;
    EXPECT_EQ(w.link.state(), Link::State::Closed);
    const int write = w.link.write(Area::R, 1, 5);
    const int read = w.link.readOnce(range("%R1"));
    // A refused call still hands out a positive id: the refusal comes later as a result under that
    // id, and the return value does not show it.
    EXPECT_GT(write, 0);
    EXPECT_GT(read, 0);
    EXPECT_TRUE(w.link.values(range("%R1")).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return w.write(write) && w.read(read); }));
    EXPECT_EQ(w.write(write)->end, WriteResult::End::Refused);
    EXPECT_FALSE(w.read(read)->ok);
    EXPECT_FALSE(w.read(read)->reason.isEmpty());
}

TEST(LinkCalls, OpenFailsWithTheReasonWhenTheDriverOrTheLineIsMissing)
{
    {
        WatchedLink w;
        w.link.setDriverPath(QStringLiteral("/nonexistent/libsnpxdriver.so"));
        w.useLine(QStringLiteral("/dev/null"));
        EXPECT_FALSE(w.link.open());
        EXPECT_EQ(w.link.state(), Link::State::Failed);
        EXPECT_TRUE(w.link.errorString().contains(QLatin1String("/nonexistent/libsnpxdriver.so")))
            << w.link.errorString().toStdString();
        // Both changes are already recorded when open() returns; nothing here waits for them.
        EXPECT_EQ(w.states, (QVector<Link::State>{Link::State::Opening, Link::State::Failed}));
    }
    {
        WatchedLink w;
        w.useLine(QStringLiteral("/nonexistent/tty"));
        EXPECT_FALSE(w.link.open());
        EXPECT_EQ(w.link.state(), Link::State::Failed);
        EXPECT_FALSE(w.link.errorString().isEmpty());
        EXPECT_EQ(w.states.last(), Link::State::Failed);
    }
}

TEST(LinkCalls, WritesAndReadsOutsideTheirAreaAreRefusedAndPendingOnesEndAtClose)
{
    SimulatedPlc plc([] {
        SimOptions o;
        o.sumFraming = true;
        o.faults.drop = 1.0;   // nothing ever completes
        return o;
    }());
    QString error;
    ASSERT_TRUE(plc.start(&error)) << error.toStdString();
    WatchedLink w;
    w.useLine(plc.pty);
    w.link.setFraming(snpx::Framing::ByteSum);
    w.link.setReplyTimeout(30000);   // the first frame is still on the line at the close
    ASSERT_TRUE(w.link.open()) << w.link.errorString().toStdString();

    struct Case { Area area; int start; QVector<quint16> values; };
    // In turn: two words from 32768 end at 32769, past %R; address 0 comes before the first; no
    // values at all; 10001 is past the end of %Q.
    const Case refused[] = {
        {Area::R, 32768, {1, 2}}, {Area::R, 0, {1}}, {Area::R, 1, {}}, {Area::Q, 10001, {1}},
    };
    QVector<int> ids;
    for (const Case &c : refused)
        ids.append(w.link.write(c.area, c.start, c.values));
    const int badRead = w.link.readOnce(snpx::Range{Area::AI, 10001, 2});
    const int pending = w.link.write(Area::R, 7, 3);
    const int pendingRead = w.link.readOnce(range("%R20:2"));
    // Refusals need no reply, so they arrive although the PLC's replies are all dropped. The count
    // is that of the four refused writes alone, as the pending one must have no result yet.
    ASSERT_TRUE(waitUntil([&] { return w.read(badRead) && w.writes.size() == ids.size(); }));
    for (int id : ids) {
        ASSERT_TRUE(w.write(id)) << id;
        EXPECT_EQ(w.write(id)->end, WriteResult::End::Refused) << id;
        EXPECT_FALSE(w.write(id)->reason.isEmpty()) << id;
    }
    EXPECT_FALSE(w.read(badRead)->ok);
    // Null means no result yet: the write was accepted and is still waiting.
    EXPECT_EQ(w.write(pending), nullptr);

    w.link.close();
    // No wait here: close() itself ends what is pending, so the results are in when it returns.
    // NotSent, unlike Refused, ends a write the link had accepted.
    ASSERT_TRUE(w.write(pending));
    EXPECT_EQ(w.write(pending)->end, WriteResult::End::NotSent);
    EXPECT_FALSE(w.write(pending)->reason.isEmpty());
    ASSERT_TRUE(w.read(pendingRead));
    EXPECT_FALSE(w.read(pendingRead)->ok);
    EXPECT_EQ(w.link.state(), Link::State::Closed);
    EXPECT_EQ(w.states.last(), Link::State::Closed);
    EXPECT_TRUE(w.states.contains(Link::State::Closing));
}
