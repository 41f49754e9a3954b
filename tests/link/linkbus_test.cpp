// A link to several byte-sum PLCs on one line: each range read from its own
// station and each write addressed to one, their figures apart; what a bus
// refuses.
#include "plcbench.h"

#include <QtCore/QMap>

#include <gtest/gtest.h>

using snpx::Area;
using snpx::Link;
using snpx::WriteResult;

namespace {

// The simulator side of a bus: byte-sum framing to match the link's setFraming() below, and the
// station number this PLC answers to.
SimOptions atStation(int station)
{
    SimOptions o;
    o.sumFraming = true;
    o.station = station;
    return o;
}

// The last values busValuesChanged gave for `range` of `station`; empty before any.
struct BusWatch {
    explicit BusWatch(Link &link)
    {
        // The connect names no context object, so the connection lasts as long as the link. The
        // lambda holds `this`: the watch must stay alive and in place while the link can still
        // emit.
        QObject::connect(&link, &Link::busValuesChanged, [this](const QVector<snpx::StationValues> &changed) {
            for (const snpx::StationValues &v : changed)
                last[{v.station, snpx::rangeText(v.range)}] = v.values;
        });
    }
    QVector<quint16> values(int station, const snpx::Range &r) const { return last.value({station, snpx::rangeText(r)}); }
    // Keyed by station and range text, so %R1:2 of station 3 and of station 4 are two entries; a
    // later change overwrites its own entry.
    QMap<QPair<int, QString>, QVector<quint16>> last;
};

} // namespace

TEST(LinkBus, EachStationIsReadAndWrittenApart)
{
    PlcSimulator three(atStation(3));
    PlcSimulator four(atStation(4));
    // Memory indexes count from 0 and addresses from 1: index 0 is %R1, so station 3 should read
    // {30, 0} and station 4 {40, 0}.
    three.memory().setWord(static_cast<int>(Area::R), 0, 30);
    four.memory().setWord(static_cast<int>(Area::R), 0, 40);
    SimServer server(&three);
    server.addStation(&four);
    QString pty;
    QString error;
    ASSERT_TRUE(server.openPty(&pty, &error) && server.start(&error)) << error.toStdString();

    WatchedLink w;
    BusWatch bus(w.link);
    w.useLine(pty);
    w.link.setFraming(snpx::Framing::ByteSum);
    const snpx::Range words = range("%R1:2");
    w.link.setBus({{3, words}, {4, words}});
    ASSERT_TRUE(w.link.open()) << w.link.errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return bus.values(3, words) == QVector<quint16>{30, 0} && bus.values(4, words) == QVector<quint16>{40, 0}; }));
    EXPECT_EQ(w.link.values(4, words), (QVector<quint16>{40, 0}));

    // Address 2 is the second word of %R1:2, so a delivered 44 turns station 4's {40, 0} into {40,
    // 44}. The next three calls must fail on a bus: two name no station, and station 7 has no
    // range in setBus().
    const int toFour = w.link.write(4, Area::R, 2, {44});
    const int noStation = w.link.write(Area::R, 2, 1);
    const int notOnBus = w.link.write(7, Area::R, 2, {1});
    const int once = w.link.readOnce(words);
    // Refusals are waited for like deliveries: the lookups give null until a result is in, and the
    // checks below dereference them.
    ASSERT_TRUE(waitUntil([&] { return w.write(toFour) && w.write(noStation) && w.write(notOnBus) && w.read(once); }));
    EXPECT_EQ(w.write(toFour)->end, WriteResult::End::Delivered) << w.write(toFour)->reason.toStdString();
    EXPECT_EQ(w.write(noStation)->end, WriteResult::End::Refused);
    EXPECT_EQ(w.write(notOnBus)->end, WriteResult::End::Refused);
    EXPECT_TRUE(w.write(notOnBus)->reason.contains(QLatin1String("station 7"))) << w.write(notOnBus)->reason.toStdString();
    EXPECT_FALSE(w.read(once)->ok);
    ASSERT_TRUE(waitUntil([&] { return bus.values(4, words) == QVector<quint16>{40, 44}; }));
    EXPECT_EQ(plcWords(three, words), (QVector<quint16>{30, 0}));   // the other PLC untouched

    const QVector<snpx::StationFigures> stations = w.link.stationFigures();
    ASSERT_EQ(stations.size(), 2);
    EXPECT_EQ(stations.at(0).station, 3);
    EXPECT_EQ(stations.at(1).station, 4);
    for (const snpx::StationFigures &s : stations)
        EXPECT_GT(s.goodReplies, 0u) << s.station;
    w.link.close();
    EXPECT_EQ(w.link.stationFigures().size(), 2);   // kept for after the run
}

TEST(LinkBus, ABusTheFramingCannotCarryIsRefusedAtOpen)
{
    struct Case {
        snpx::Framing framing;
        QVector<snpx::StationRange> bus;
        const char *reason;
    };
    // Each reason is a piece of text that errorString() must contain. In the last case two words
    // from 32768 end at 32769, one past the end of %R.
    const Case cases[] = {
        {snpx::Framing::Standard, {{1, range("%R1")}, {2, range("%R1")}}, "an SNP-X line keeps one PLC"},
        {snpx::Framing::Standard, {{1, range("%R1")}}, "needs the byte-sum framing"},
        {snpx::Framing::ByteSum, {{256, range("%R1")}}, "station 256 is not in 0..255"},
        {snpx::Framing::ByteSum, {{1, snpx::Range{Area::R, 32768, 2}}}, "%R"},
    };
    for (const Case &c : cases) {
        WatchedLink w;
        // This path exists, so a missing device cannot be what fails open().
        w.useLine(QStringLiteral("/dev/null"));
        w.link.setFraming(c.framing);
        w.link.setBus(c.bus);
        EXPECT_FALSE(w.link.open()) << c.reason;
        EXPECT_EQ(w.link.state(), Link::State::Failed);
        EXPECT_TRUE(w.link.errorString().contains(QLatin1String(c.reason))) << w.link.errorString().toStdString();
    }
}
